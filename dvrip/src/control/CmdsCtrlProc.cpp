#include "dvrip/src/control/CmdsCtrlProc.h"

#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/IUserManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/auth/SessionLogin.h"
#include "dvrip/src/config/RecordingRecords.h"
#include "dvrip/src/compact/IControlDeviceCompact.h"
#include "dvrip/src/compact/ICtrlIFrameCompact.h"
#include "dvrip/src/compact/INetAlarmInputCompact.h"
#include "dvrip/src/compact/IPtzControlCompact.h"
#include "dvrip/src/compact/IScreenSplitCompact.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using namespace Zolva2ProtocolCompact;

template <class I>
Component::TComPtr<I> local()
{
    return Component::getLocalInstance<I>();
}


struct SplitRow {
    int windows;
    int code;
};

const SplitRow kSplitModes[] = {
    {1, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {9, 5}, {12, 6}, {16, 7}, {25, 9}, {36, 10}, {64, 11}, {144, 12},
};

// The records of the address-change request: offset and width of each text.
struct AddressField {
    const char* key;
    size_t offset;
    size_t width;
};

using AddressLayout = AddressRecordLayout;
const AddressField kAddressFields[] = {
    {"IP:", AddressLayout::ipOffset, AddressLayout::ipWidth},
    {"SubMask:", AddressLayout::maskOffset, AddressLayout::maskWidth},
    {"GateWay:", AddressLayout::gatewayOffset, AddressLayout::gatewayWidth},
    {"MAC:", AddressLayout::macOffset, AddressLayout::macWidth},
    {"DeviceType:", AddressLayout::typeOffset, AddressLayout::typeWidth},
};
constexpr size_t kAddressRecordSize = AddressLayout::size;
constexpr size_t kMaxAddressText = 1024;

constexpr uint32_t kRestartOperation = 0x6001FFFF;

}  // namespace

COperation* makeCtrlProc(conn* c)
{
    return new CmdsCtrlProc(c);
}

CmdsCtrlProc::CmdsCtrlProc(conn* c)
{
    m_OprConn = c;
}

CmdsCtrlProc::~CmdsCtrlProc() = default;

int CmdsCtrlProc::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    if (cmd == 0x80 || cmd == 0xF1)
        return stateAllowed;
    bool allowed;
    if (cmd == 0x99) {
        // Keys press nothing on this device; the restart of key 0 is a
        // device control that needs a logged-in user with that right.
        allowed = m_pDVRIPHead[8] != 0 ||
                  (m_OprConn->loggedIn && CAuthorityChecker::instance()->checkOperation(m_OprConn, kRestartOperation, 0));
    } else {
        allowed = requestAllowed();
    }
    if (allowed)
        return stateAllowed;
    logRefused();
    m_state = stateFinished;
    resetReplyHead(cmd);
    switch (cmd) {
    case 0x1A:
    case 0x1B:
        m_sendHead[8] = 1;
        SendBackHead(0, m_sendHead);
        break;
    case 0x60:
        m_sendHead[8] = m_pDVRIPHead[8];
        m_sendHead[12] = 1;
        m_sendHead[14] = m_pDVRIPHead[12];
        m_sendHead[16] = m_pDVRIPHead[16];
        SendBackHead(0, m_sendHead);
        break;
    case 0x10:
        m_sendHead[8] = 0;
        SendBackHead(0, m_sendHead);
        break;
    default:
        break;
    }
    return stateFinished;
}

int CmdsCtrlProc::OnOpStOnCommand()
{
    m_state = stateFinished;
    switch (m_pDVRIPHead[kHdrCmd]) {
    case 0x10:
        OnUpdateToolLogin();
        break;
    case 0x12:
        OnCtrlPtz();
        break;
    case 0x17:
        OnCtrlSplit();
        break;
    case 0x1A:
        OnNetAlarmInput();
        break;
    case 0x1B:
        OnCtrlAlarmOut();
        break;
    case 0x60:
        OnCtrlDevice();
        break;
    case 0x80:
        OnCtrlIFrame();
        break;
    case 0x99:
        OnNetSimuKey();
        break;
    case 0xC5:
        OnCtrlRecord();
        break;
    case 0xF1:
        OnSubConn();
        break;
    default:
        DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
        DVRIP_TRACE("CmdsCtrlProc:Not Support Command:0x%0x\n", m_pDVRIPHead[kHdrCmd]);
        break;
    }
    return stateFinished;
}

int CmdsCtrlProc::OnUpdateToolLogin()
{
    char name[9] = {};
    char password[9] = {};
    std::memcpy(name, m_pDVRIPHead + 8, 8);
    std::memcpy(password, m_pDVRIPHead + 16, 8);
    resetReplyHead(0x10);
    m_sendHead[8] = 1;
    Component::TComPtr<Manager::IUserManager> users = local<Manager::IUserManager>();
    if (!users) {
        DVRIP_ERROR("%s::%s:%d Failed to get user manager component!\n", __FILE__, __func__, __LINE__);
        SendBackHead(0, m_sendHead);
        return -1;
    }
    CUserHelper* session = GetOperator();
    std::string passwd;
    std::string auth1;
    users->derivePasswd(name, password, passwd);
    users->deriveAuth(name, passwd, session ? session->getRandom() : std::string(), auth1);

    // The attempt runs on a helper of its own: a refused tool must not take
    // the place of the user who is logged in on this connection.
    CUserHelper attempt;
    if (session)
        attempt.setRandom(session->getRandom());
    int userId = -1;
    char address[sizeof m_OprConn->peerIp + 1] = {};
    std::memcpy(address, m_OprConn->peerIp, sizeof m_OprConn->peerIp);
    if (loginSessionUser(attempt, name, auth1, "DVRIP-Upgrade", address, userId, "Default") && session) {
        session->setUser(attempt.getUser());
        session->setUserName(attempt.userName());
        session->setClientText(attempt.getClientText());
        session->setPasswordType(attempt.getPasswordType());
        session->setAuthorityType(attempt.getAuthorityType());
        session->setLastError(0);
    }
    DVRIP_WARN("Updater login failed || name[%s], pwd[%s].\n", name, "******");
    DVRIP_WARN(" CmdsCtrlProc::OnUpdateToolLogin==>Error Msg:[%d]\n", attempt.getLastError());
    std::memset(password, 0, sizeof password);
    return SendBackHead(0, m_sendHead);
}

int CmdsCtrlProc::OnCtrlPtz()
{
    int channel = m_pDVRIPHead[2] * 256 + m_pDVRIPHead[9];
    Component::TComPtr<IPtzControlCompact> ptz =
        Component::getComponentInstance<IPtzControlCompact>(channel, loginSelection());
    if (!ptz) {
        DVRIP_ERROR("%s:%d Failed to get PtzControlCompact component!\n", __FILE__, __LINE__);
        return -1;
    }
    uint8_t params[540] = {};
    uint32_t args[3] = {m_pDVRIPHead[11], m_pDVRIPHead[12], m_pDVRIPHead[16]};
    uint8_t code = m_pDVRIPHead[10];
    if (code == 0x33 || code == 0x43 || code == 0x4B || code == 0x4C) {
        args[0] = readLE32(m_pDVRIPHead + 20);
        args[1] = readLE32(m_pDVRIPHead + 24);
        args[2] = readLE32(m_pDVRIPHead + 28);
    }
    writeLE32(params, m_pDVRIPHead[8]);
    writeLE32(params + 4, code);
    for (int i = 0; i < 3; ++i)
        writeLE32(params + 8 + 4 * i, args[i]);
    return ptz->ptzControl(params) ? 0 : -1;
}

int CmdsCtrlProc::OnCtrlSplit()
{
    Component::TComPtr<IScreenSplitCompact> split =
        Component::getComponentInstance<IScreenSplitCompact>(loginSelection());
    if (!split) {
        DVRIP_ERROR("%s:%d Failed to get ScreenSplitCompact component!\n", __FILE__, __LINE__);
        return -1;
    }
    uint8_t params[32] = {};
    writeLE32(params, m_pDVRIPHead[24]);
    writeLE32(params + 4, m_pDVRIPHead[25]);
    return split->setScreenSplit(params) ? 0 : -1;
}

int CmdsCtrlProc::OnNetAlarmInput()
{
    resetReplyHead(0x1A);
    Component::TComPtr<INetAlarmInputCompact> inputs =
        Component::getComponentInstance<INetAlarmInputCompact>(loginSelection());
    if (!inputs) {
        DVRIP_ERROR("%s:%d Failed to get NetAlarmInputCompact component!\n", __FILE__, __LINE__);
        m_sendHead[8] = 1;
        return SendBackHead(0, m_sendHead);
    }
    uint8_t alarmList[20];
    std::memcpy(alarmList, m_pDVRIPHead + 12, sizeof alarmList);
    if (inputs->setNetAlarmInput(alarmList, sizeof alarmList)) {
        m_sendHead[8] = 0;
    } else {
        DVRIP_ERROR("%s:%d net alarm input failed!\n", __FILE__, __LINE__);
        m_sendHead[8] = 1;
    }
    return SendBackHead(0, m_sendHead);
}

int CmdsCtrlProc::OnCtrlAlarmOut()
{
    resetReplyHead(0x1B);
    Component::TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        m_sendHead[8] = 2;
        return SendBackHead(0, m_sendHead);
    }
    bool extended = m_pDVRIPHead[8] != 0;
    // This device has no alarm component: no output count, no capabilities.
    int n = extended ? 0 : getAlarmOutCount();
    if (n > 19)
        n = 19;
    const char* name = extended ? "ExAlarmOut" : "AlarmOut";
    Json::Value table;
    if (!config->getConfig(name, table)) {
        m_sendHead[8] = 2;
        return SendBackHead(0, m_sendHead);
    }
    for (int i = 0; i < n; ++i) {
        uint8_t v = m_pDVRIPHead[12 + i];
        if (v != 0 && v != 1) {
            DVRIP_DEBUG("CmdsCtrlProc::OnCtrlAlarmOut(m_pDVRIPHead->dvrip.dvrip_p[%d+4] = %d)\n", i, v);
            continue;
        }
        if (table.isArray() && static_cast<Json::ArrayIndex>(i) < table.size() && table[i].isObject())
            table[i]["Mode"] = v;
    }
    int options = 0;
    config->setConfig(name, table, options, 0);
    return SendBackHead(0, m_sendHead);
}

std::string CmdsCtrlProc::getGUIActiveUser()
{
    Component::TComPtr<Manager::IUserManager> users = local<Manager::IUserManager>();
    if (!users) {
        DVRIP_ERROR("%s::%s:%d Failed to get user manager component!\n", __FILE__, __func__, __LINE__);
        return std::string();
    }
    Json::Value active;
    if (!users->getActiveUserInfoAll(active) || !active.isArray())
        return std::string();
    for (Json::ArrayIndex i = 0; i < active.size(); ++i) {
        int id = Utils::jsonGetInt(active[i], "Id", -1);
        Component::TComPtr<Component::IClient> client =
            Component::getComponentInstance<Component::IClient>(id, Component::localClassId,
                                                                Component::emptyServerInfo);
        if (!client)
            continue;
        Component::ServerInfo info{};
        if (!client->getServerInfo(info))
            continue;
        if (info.clientType != nullptr && std::strcmp(info.clientType, "GUI") == 0)
            return info.userName ? info.userName : "";
    }
    return std::string();
}

bool CmdsCtrlProc::getSplitMode(const char* text, size_t length, int32_t& mode, int32_t& subMode)
{
    CParse lines;
    lines.setSpliter("\r\n");
    lines.parse(std::string(text, length));
    CParse first;
    first.setSpliter(":");
    first.setTrim(true);
    first.parse(lines.getItem(0));
    if (first.getItem(0) != "SliptMode" || first.count() < 2) {
        DVRIP_WARN("%s::%s:%d There is no splitmode!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    long windows = first.getItemInt(1);
    bool found = false;
    for (const SplitRow& row : kSplitModes) {
        if (row.windows == windows) {
            mode = row.code;
            found = true;
            break;
        }
    }
    if (!found) {
        DVRIP_WARN("%s::%s:%d Failed to find split mode!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    CParse second;
    second.setSpliter(":");
    second.setTrim(true);
    second.parse(lines.getItem(1));
    if (second.getItem(0) != "SubMode" || second.count() < 2) {
        DVRIP_WARN("%s::%s:%d There is no submode!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    subMode = static_cast<int32_t>(second.getItemInt(1) - 1);
    if (mode == 4)
        subMode *= 8;
    DVRIP_DEBUG("%s::%s:%d splitMode=%d, subMode=%d\n", __FILE__, __func__, __LINE__, mode, subMode);
    return true;
}

int CmdsCtrlProc::getMidStr(const char* str, char* dst, size_t capacity, const char* begin, const char* end)
{
    if (str == nullptr || dst == nullptr || begin == nullptr || end == nullptr) {
        DVRIP_WARN("%s::%s:%d Invalid Parameter! str=%p, dst=%p, begin=%p, end=%p\n", __FILE__, __func__, __LINE__,
                   static_cast<const void*>(str), static_cast<void*>(dst), static_cast<const void*>(begin),
                   static_cast<const void*>(end));
        return -1;
    }
    const char* from = std::strstr(str, begin);
    if (from == nullptr)
        return -1;
    from += std::strlen(begin);
    const char* to = std::strstr(from, end);
    if (to == nullptr)
        return -1;
    size_t n = static_cast<size_t>(to - from);
    // A value longer than its field is cut to the field.
    if (n > capacity)
        n = capacity;
    std::memcpy(dst, from, n);
    return static_cast<int>(n);
}

bool CmdsCtrlProc::parseIP(const uint8_t* ext, size_t length, uint8_t* record)
{
    if (length >= kMaxAddressText) {
        DVRIP_WARN("%s:%d,parseIP is failed!\n", __FILE__, __LINE__);
        return false;
    }
    char text[kMaxAddressText] = {};
    std::memcpy(text, ext, length);
    for (const AddressField& f : kAddressFields) {
        // One byte of each field stays zero: the record's texts end there.
        if (getMidStr(text, reinterpret_cast<char*>(record) + f.offset, f.width - 1, f.key, "\r\n") < 0) {
            DVRIP_WARN("%s:%d,parseIP is failed!\n", __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

int CmdsCtrlProc::OnCtrlDevice()
{
    uint8_t type = m_pDVRIPHead[8];
    resetReplyHead(0x60);
    m_sendHead[8] = type;
    m_sendHead[14] = m_pDVRIPHead[12];
    m_sendHead[16] = m_pDVRIPHead[16];
    Component::TComPtr<IControlDeviceCompact> device =
        Component::getComponentInstance<IControlDeviceCompact>(loginSelection());
    if (!device) {
        DVRIP_ERROR("%s:%d, can't get IControlDeviceCompactPtr!\n", __FILE__, __LINE__);
        m_sendHead[12] = 2;
        SendBackHead(0, m_sendHead);
        return -1;
    }
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    bool ok = false;
    switch (type) {
    case 1:
    case 2: {
        std::string guiUser = getGUIActiveUser();
        if (!guiUser.empty() && guiUser != "default") {
            m_sendHead[12] = 1;
            SendBackHead(0, m_sendHead);
            return -1;
        }
        ok = type == 1 ? device->reboot() : device->shutdown();
        break;
    }
    case 3:
        ok = device->ctrlHdd(m_pDVRIPHead[16], m_pDVRIPHead[12], ext);
        break;
    case 9:
        ok = device->clearLog(m_pDVRIPHead[16]);
        break;
    case 10: {
        uint32_t groups = extLength >= 4 ? readLE32(ext) : 0;
        int32_t rebootFlag = 0;
        for (int bit = 31; bit >= 0; --bit) {
            if (!(groups & (1u << bit)))
                continue;
            ok = device->restoreConfig(bit, &rebootFlag);
            if (bit == 31)
                break;  // all groups at once
        }
        if (rebootFlag != 0) {
            uint8_t notice[kDvripHeaderSize] = {};
            notice[kHdrCmd] = 0xC1;
            notice[kHdrVer] = dvripVersionByte();
            notice[9] = 1;
            SendBackHead(0, notice);
        }
        break;
    }
    case 16:
        if (extLength == 128) {
            uint8_t params[128];
            std::memcpy(params, ext, sizeof params);
            ok = device->trafficManualSnap(params);
        }
        break;
    case 17:
        ok = device->syncNTPTime();
        break;
    case 20: {
        int32_t modes[8] = {};
        if (getSplitMode(reinterpret_cast<const char*>(ext), extLength, modes[0], modes[1]))
            ok = device->setSplitMode(modes);
        break;
    }
    case 25: {
        uint8_t addr[kAddressRecordSize] = {};
        if (parseIP(ext, extLength, addr))
            ok = device->modifyIpByBroadcast(addr);
        break;
    }
    default:
        DVRIP_WARN("%s:%d,OnCtrlDevice is not support this oprType : %d\n", __FILE__, __LINE__, type);
        break;
    }
    m_sendHead[12] = ok ? 0 : 2;
    SendBackHead(0, m_sendHead);
    DVRIP_INFO("%s:%d,OnCtrlDevice process oprType[%d] is %s !\n", __FILE__, __LINE__, type, ok ? "OK" : "Failed");
    return ok ? 0 : -1;
}

int CmdsCtrlProc::OnCtrlIFrame()
{
    uint8_t stream = m_pDVRIPHead[12];
    uint8_t channelByte = stream == 0 ? m_pDVRIPHead[8] : m_pDVRIPHead[9];
    int channel = CDVRIPMagicBox::instance()->getChannelCount() > 16 ? m_pDVRIPHead[2] * 256 + channelByte
                                                                      : channelByte;
    uint8_t result;
    uint32_t extLength = 0;
    extension(extLength);
    if (!CAuthorityChecker::instance()->check(m_OprConn, m_pDVRIPHead, kDvripHeaderSize + extLength, channel + 1)) {
        result = 2;
    } else {
        Component::TComPtr<ICtrlIFrameCompact> frame =
            Component::getComponentInstance<ICtrlIFrameCompact>(loginSelection());
        if (!frame) {
            DVRIP_ERROR("%s::%s:%d Failed to get ICtrlIFrameCompact component!\n", __FILE__, __func__, __LINE__);
            result = 1;
        } else {
            uint8_t param[32] = {};
            writeLE32(param, static_cast<uint32_t>(channel));
            writeLE32(param + 4, stream);
            result = frame->ctrlIFrame(param) ? 0 : 1;
        }
    }
    resetReplyHead(0x80);
    m_sendHead[8] = result;
    return SendBackHead(0, m_sendHead);
}

int CmdsCtrlProc::keyCodeOf(uint8_t key)
{
    static const uint8_t fixed[43] = {
        0,    0x0D, 0x1B, 0x26, 0x28, 0x25, 0x27, 0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0x76, 0x77, 0x7A, 0x74, 0x72, 0x70,
        0x11, 0xFF, 0xB3, 0xB2, 0xBD, 0xBB, 0xB1, 0xB0, 0x21, 0x22, 0xC0, 0,    0x08,
    };
    if (key >= 7 && key <= 23)
        return key + 41;
    if (key >= sizeof fixed)
        return 0;
    return fixed[key];
}

int CmdsCtrlProc::OnNetSimuKey()
{
    uint8_t key = m_pDVRIPHead[8];
    if (key == 0) {
        Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
        if (box)
            box->restart();
        return 0;
    }
    // No simulated-input component exists on this device: a mapped key
    // presses nothing, an unmapped one is ignored.
    (void)keyCodeOf(key);
    return 0;
}

int CmdsCtrlProc::OnCtrlRecord()
{
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    switch (m_pDVRIPHead[28]) {
    case 0: {
        // One mode byte per channel from byte 8 on, through the extension:
        // never more than the message holds.
        uint64_t held = kDvripHeaderSize - 8 + static_cast<uint64_t>(extLength);
        int channels = CDVRIPMagicBox::instance()->getChannelCount();
        int n = static_cast<uint64_t>(channels) < held ? channels : static_cast<int>(held);
        Config::setRecordMode(m_pDVRIPHead + 8, static_cast<size_t>(n), -1, m_pDVRIPHead[29]);
        return 0;
    }
    case 1:
        DVRIP_WARN("%s::%s:%d still do not support buring record control until now!\n", __FILE__, __func__,
                   __LINE__);
        return -1;
    case 2:
        // The mark-file record is 24 bytes; the storage-function component
        // that would mark the file does not exist on this device.
        DVRIP_WARN("%s::%s:%d can't get IStorageFuncPtr!\n", __FILE__, __func__, __LINE__);
        return -1;
    case 3: {
        int channels = CDVRIPMagicBox::instance()->getChannelCount();
        if (extLength > static_cast<uint32_t>(channels) || channels > 1024) {
            DVRIP_WARN("%s::%s:%d Recordctrl Mode channel num is over limit\n ", __FILE__, __func__, __LINE__);
            return -1;
        }
        uint8_t recMode[1024] = {};
        std::memcpy(recMode, ext, extLength);
        if (extLength == 0)
            return 0;
        Config::setChannelsRecordMode(recMode, static_cast<int>(extLength), m_pDVRIPHead[29]);
        return 0;
    }
    default:
        return 0;
    }
}

int CmdsCtrlProc::OnSubConn()
{
    uint32_t sequence = readLE32(m_pDVRIPHead + 8);
    uint8_t type = m_pDVRIPHead[12];
    int channel = CDVRIPMagicBox::instance()->getChannelCount() >= 256 ? m_pDVRIPHead[2] * 256 + m_pDVRIPHead[13]
                                                                       : m_pDVRIPHead[13];
    // The core records the binding (channel, type, TLS accept) and finds the
    // logged-in main connection of the sequence id from the same peer.
    int result = NetCoreSubConnRequest(m_OprConn, sequence, type, channel);
    if (result == 1)
        DVRIP_WARN("CmdsDefaultOperation::OnSubConn ulSequencFlag = 0x%lx error\n",
                   static_cast<unsigned long>(sequence));
    resetReplyHead(0xF1);
    writeLE32(m_sendHead + 8, sequence);
    m_sendHead[12] = type;
    m_sendHead[2] = static_cast<uint8_t>(channel / 256);
    m_sendHead[13] = static_cast<uint8_t>(channel % 256);
    m_sendHead[14] = static_cast<uint8_t>(result);
    int sent = SendBackHead(0, m_sendHead);
    // Only a request for no session ends the connection; a connection that
    // already is a sub-connection or a login keeps what it was.
    if (result == 1)
        connRequestClose(m_OprConn);
    DVRIP_INFO("DVRIP:create sub conn chn = %d, type = %d, subConn = %d, iRet = %d !!!!\n", channel, type,
               result == 0 ? 1 : 0, result);
    return sent;
}

}  // namespace DVRIP
}  // namespace Zolva
