#include "dvrip/src/auth/CmdsUserLogin.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/IUserManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/f6/F6AdaptorManager.h"
#include "dvrip/src/f6/F6AdaptorServer.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AutoRegLogin.h"
#include "dvrip/src/auth/LoginCredentials.h"
#include "dvrip/src/auth/SessionLogin.h"
#include "dvrip/src/compact/ILoginInfoCompact.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentError.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {

namespace {

typedef F6Adaptor::TF6AdptorManager<F6Adaptor::CF6Server> AdaptorManager;

constexpr int32_t kErrGeneral = -1;
constexpr int32_t kErrRunning = CUserHelper::loginRunning;
constexpr int32_t kErrRestricted = 10;
constexpr int kRpcDefaultPort = 5000;
const char* const kLoopback = "127.0.0.1";
constexpr uint32_t kRefusedLoginPauseMs = 20;

// The user-URL table: sequence id -> credentials of the login. Filled by
// the login and emptied at the connection's end, both on the service
// thread; the lock serves readers elsewhere.
struct UserUrlTable {
    Infra::CMutex lock;
    std::map<uint32_t, tagUserurlInfo> entries;
};

UserUrlTable& userUrls()
{
    static UserUrlTable* table = new UserUrlTable;
    return *table;
}

void eraseUserUrl(uint32_t sequence)
{
    UserUrlTable& t = userUrls();
    Infra::CGuard guard(t.lock);
    t.entries.erase(sequence);
}

template <class I>
Component::TComPtr<I> local()
{
    return Component::getLocalInstance<I>();
}

std::string jsonText(const Json::Value& v)
{
    // The answers of the local server carry no secret; the requests are
    // never printed here.
    return Utils::jsonWriteCompact(v);
}

}  // namespace

bool getUserUrlInfo(uint32_t sequence, tagUserurlInfo& info)
{
    UserUrlTable& t = userUrls();
    Infra::CGuard guard(t.lock);
    auto it = t.entries.find(sequence);
    if (it == t.entries.end())
        return false;
    info = it->second;
    return true;
}

void installUserUrlCleanup()
{
    addNetCoreSessionEndProc(&eraseUserUrl);
}

void CmdsUserLogin::resultOfError(int32_t error, uint8_t& result, uint8_t& code)
{
    result = 1;
    switch (static_cast<uint32_t>(error)) {
    case 0:
        result = 0;
        code = 8;
        break;
    case Component::errorInvalidUserName:
        code = 1;
        break;
    case Component::errorInvalidPassword:
    case Component::errorInvalidUserOrPassword:
        code = 0;
        break;
    case 0x10030008:  // peer blocked
    case 0x10030009:  // peer in the black list
        code = 5;
        break;
    case 0x1003000A:  // user name in use
        result = 3;
        code = 3;
        break;
    case 0x1003000B:  // too many connections
        code = 9;
        break;
    case 0x10030011:  // locked
        code = 4;
        break;
    case 0x10030016:
        code = 17;
        break;
    case kErrRestricted:
        code = 10;
        break;
    default:
        code = 2;
        break;
    }
}

CmdsUserLogin::CmdsUserLogin(conn* c)
    : m_loginType(1), m_loginStep(1), m_rpcSessionId(0), m_autoRegProtocol(0), m_tlsOffered(0)
{
    m_OprConn = c;
}

CmdsUserLogin::~CmdsUserLogin()
{
    closeRPCSession();
}

int CmdsUserLogin::OnOpStOnCommand()
{
    m_state = stateFinished;
    switch (m_pDVRIPHead[kHdrCmd]) {
    case 0xA0:
        return login();
    case 0x0A:
        return logout();
    default:
        return 0;
    }
}

std::string CmdsUserLogin::clientAddress() const
{
    return std::string(m_OprConn->peerIp, strnlen(m_OprConn->peerIp, sizeof m_OprConn->peerIp));
}

bool CmdsUserLogin::offerTLS()
{
    if (m_tlsOffered || !(m_pDVRIPHead[kHdrFlags] & 0x02) || !CNetWorkService::instance()->supportSSL())
        return false;
    uint8_t head[kDvripHeaderSize] = {};
    head[kHdrCmd] = 0xB0;
    head[kHdrVer] = dvripVersionByte();
    head[8] = 1;
    head[9] = 15;
    // Before the offer: from its offer on, nothing plain but the offer may
    // reach the peer, whichever thread sends. The core runs the handshake
    // on this socket before its next read.
    NetCoreAwaitTls(m_OprConn);
    if (SendBackHead(0, head) < 0) {
        DVRIP_ERROR("Send 0xb0 Detect pack back error!!! conn = %p, sockfd = %d\n", static_cast<void*>(m_OprConn),
                    -1);
        connRequestClose(m_OprConn);
    }
    m_tlsOffered = 1;
    return true;
}

int CmdsUserLogin::loginInit()
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    std::memset(m_sendHead, 0, sizeof m_sendHead);
    m_sendHead[kHdrVer] = dvripVersionByte();
    m_sendHead[kHdrCmd] = 0xB0;
    m_sendHead[8] = 0;
    m_sendHead[2] = static_cast<uint8_t>(n / 256);
    m_sendHead[10] = static_cast<uint8_t>(n % 256);

    Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
    Component::TComPtr<Zolva2ProtocolCompact::ILoginInfoCompact> info =
        Component::getComponentInstance<Zolva2ProtocolCompact::ILoginInfoCompact>(loginSelection());
    if (!box || !info) {
        DVRIP_ERROR("%s::%s:%d Failed to get ILoginInfoCompactPtr or magicBox!\n", __FILE__, __func__, __LINE__);
        m_sendHead[8] = 1;
        m_sendHead[9] = 2;
        return kErrGeneral;
    }
    Json::Value multi;
    box->getProductDefinition("MultiPreview", multi);
    m_sendHead[1] = Utils::jsonToBool(multi) ? 1 : 0;
    m_sendHead[24] = 6;
    m_sendHead[25] = 0;
    m_sendHead[26] = 0xF9;
    m_sendHead[31] = 2;
    m_sendHead[20] = 1;

    m_OprConn->clientType = m_pDVRIPHead[26];
    int clientVersion = m_pDVRIPHead[kHdrVer] >> 4;
    if (!m_OprConn->accepted) {
        if (clientVersion >= 6 && m_pDVRIPHead[25] >= 2 && getProtocolVersion() >= 6) {
            m_autoRegProtocol = 1;
        } else {
            m_autoRegProtocol = 0;
            m_sendHead[kHdrVer] = static_cast<uint8_t>((5 << 4) | 8);
        }
    }
    // Bit 2 of byte 1: the client's flag, read by the sub-connection query.
    m_OprConn->clientFlag = static_cast<uint8_t>(m_pDVRIPHead[kHdrFlags] & 0x04);

    if (info->isLoginTypeRestricted(m_pDVRIPHead[26]) && m_pDVRIPHead[24] >= 5) {
        writeLE16(m_sendHead + 21, 5000);
        return kErrRestricted;
    }
    DVRIP_DEBUG("net client verison %d \n", clientVersion);
    return 0;
}

int CmdsUserLogin::decodePassWord()
{
    Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
    if (!box) {
        DVRIP_ERROR("%s::%s:%d Failed to get magicbox or configmanager or usermanager component!\n", __FILE__,
                    __func__, __LINE__);
        m_sendHead[8] = 1;
        m_sendHead[9] = 2;
        return -1;
    }
    uint8_t user[kCredentialLimit] = {};
    uint8_t password[kCredentialLimit] = {};
    size_t userLength = kCredentialLimit;
    size_t passwordLength = kCredentialLimit;
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    if (hdrExtLen(m_pDVRIPHead) != 0) {
        if (!parseUserAndPassword(ext, extLength, user, userLength, password, passwordLength))
            return -1;
    } else {
        std::memcpy(user, m_pDVRIPHead + 8, 8);
        std::memcpy(password, m_pDVRIPHead + 16, 8);
        userLength = 8;
        passwordLength = 8;
    }

    Json::Value vendor;
    box->getProductDefinition("Vendor", vendor);
    if (vendor.isString() && vendor.asString() == "Pellinox") {
        DVRIP_DEBUG("%s:%d [DVRIP] Pellinox Vendor login \n", __FILE__, __LINE__);
        if (userLength <= 8) {
            for (size_t i = 0; i < userLength; ++i)
                user[i] = static_cast<uint8_t>(user[i] - 3);
        } else {
            user[0] = static_cast<uint8_t>(user[0] - 3);
        }
    }

    uint8_t coding = m_pDVRIPHead[27];
    if (coding == 1) {
        NetConfig net;
        CNetWorkService::instance()->getNetConfig(net);
        size_t k = net.keyLen;
        if (k > sizeof net.key)
            k = sizeof net.key;
        decodeCredential(user, userLength, net.key, k);
        decodeCredential(password, passwordLength, net.key, k);
        if ((m_pDVRIPHead[kHdrFlags] & 0x01) && !m_OprConn->loggedIn) {
            m_loginType = 2;
            m_loginStep = 1;
        }
    }
    if (coding == 8 && m_loginStep == 2) {
        m_loginType = 2;
        m_loginStep = 2;
    }
    // Both buffers keep a zero after their at most 127 bytes.
    m_password.assign(reinterpret_cast<const char*>(password), strnlen(reinterpret_cast<const char*>(password),
                                                                       kCredentialLimit - 1));
    m_userName.assign(reinterpret_cast<const char*>(user), strnlen(reinterpret_cast<const char*>(user),
                                                                   kCredentialLimit - 1));
    std::memset(password, 0, sizeof password);
    return 0;
}

bool CmdsUserLogin::checkOnline()
{
    if (!m_OprConn->loggedIn)
        return false;
    DVRIP_DEBUG("User is on line already !!!\n");
    m_sendHead[8] = 0;
    m_sendHead[9] = 8;
    return true;
}

bool CmdsUserLogin::verifyLoginInfo(int32_t& err)
{
    Component::TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get magicbox or configmanager or usermanager component!\n", __FILE__,
                    __func__, __LINE__);
        err = kErrGeneral;
        return false;
    }
    Json::Value table;
    config->getConfig("DVRIP", table);
    int maxConnections = Utils::jsonToInt(Utils::jsonMember(table, "MaxConnections"));
    int count = CNetWorkService::instance()->getUserConnCount();
    if (count >= maxConnections) {
        DVRIP_WARN("Login failed ! iLoginCount[%d],iMaxConn[%d]\n", count, maxConnections);
        err = 0x1003000B;
        connRequestClose(m_OprConn);
        return false;
    }
    return true;
}

bool CmdsUserLogin::doLogin(int32_t& err, int& userId)
{
    if (!verifyLoginInfo(err))
        return false;
    CUserHelper* helper = GetOperator();
    if (helper == nullptr) {
        err = kErrGeneral;
        return false;
    }
    const char* passwordType = m_loginType == 2 ? "Default" : "Plain";
    bool ok = loginSessionUser(*helper, m_userName, m_password, "DVRIP", clientAddress(), userId, passwordType);
    DVRIP_DEBUG("%s:%d,login bRet = %d \n", __FILE__, __LINE__, ok ? 1 : 0);
    if (!ok)
        err = helper->getLastError();
    return ok;
}

void CmdsUserLogin::setLoginResult(int32_t err)
{
    m_loginType = 1;
    m_loginStep = 1;
    if (err == 0) {
        CNetWorkService::instance()->SetUserConnCount(true);
        m_OprConn->loggedIn = 1;
        LoggedInSeqRegistry::insert(m_OprConn->ulConnSequenceFlag);
        m_sendHead[8] = 0;
        m_sendHead[9] = 8;
        UserUrlTable& t = userUrls();
        Infra::CGuard guard(t.lock);
        t.entries.emplace(m_OprConn->ulConnSequenceFlag, tagUserurlInfo{m_userName, m_password});
        return;
    }
    // A repeated login that fails on a logged-in connection leaves its
    // session and user alone. Otherwise nothing of the refused attempt may
    // stay: a user the user manager accepted before a later step failed
    // would lend its rights to the commands allowed before login.
    if (!m_OprConn->loggedIn) {
        closeRPCSession();
        SesionInfo_t* session = static_cast<SesionInfo_t*>(m_OprConn->context);
        if (session != nullptr && session->user != nullptr && session->user->hasUser())
            session->user->logout();
    }
    resultOfError(err, m_sendHead[8], m_sendHead[9]);
}

int CmdsUserLogin::sendLoginReply()
{
    writeLE32(m_sendHead + 16, m_OprConn->ulConnSequenceFlag);
    int left = 7;
    int lock = 0;
    std::string address = clientAddress();
    Component::TComPtr<Manager::IUserLoginError> counter = local<Manager::IUserLoginError>();
    if (counter) {
        counter->getRemainLoginTimes(m_userName.c_str(), "DVRIP", address.c_str(), left);
        if (m_sendHead[9] == 4)
            counter->getRemainLockSecond(m_userName.c_str(), "DVRIP", address.c_str(), lock);
    } else {
        uint8_t detail[16] = {};
        if (Manager::getLoginFailDetail(m_userName.c_str(), "DVRIP", detail)) {
            DVRIP_DEBUG("getLoginFailDetail return leftTimes:%d\n", detail[0]);
            left = detail[0];
            lock = readLE16(detail + 2);
        }
    }
    m_sendHead[29] = static_cast<uint8_t>(left);

    int32_t deviceType = 0;
    Component::TComPtr<Zolva2ProtocolCompact::ILoginInfoCompact> info =
        Component::getComponentInstance<Zolva2ProtocolCompact::ILoginInfoCompact>(loginSelection());
    if (info)
        info->getDeviceType(deviceType);
    m_sendHead[12] = static_cast<uint8_t>((deviceType >> 16) & 0xFF);
    m_sendHead[13] = static_cast<uint8_t>(deviceType & 0xFF);

    std::string text;
    if (m_sendHead[8] == 0 && (m_sendHead[12] == 0xFF || m_sendHead[12] == 0xFE)) {
        Component::TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
        Json::Value deviceInfo;
        if (config)
            config->getConfig("DeviceInfo", deviceInfo);
        const Json::Value& serial = Utils::jsonMember(deviceInfo, "Serial");
        if (!deviceInfo.isNull() && serial.isString()) {
            if (m_sendHead[12] == 0xFF) {
                text = serial.asString();
            } else {
                std::string deviceClass;
                Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
                if (box)
                    box->getDeviceClass(deviceClass);
                text = "DeviceClass:" + deviceClass + "\r\nDeviceType:" + serial.asString() + "\r\n\r\n";
            }
            text.push_back('\0');
        }
    }
    if (m_sendHead[9] == 4) {
        char line[64];
        int n = std::snprintf(line, sizeof line, "%s:%d\r\n", "LockLeftTime", lock);
        text.append(line, static_cast<size_t>(n));
    }
    writeLE32(m_sendHead + kHdrExtLen, static_cast<uint32_t>(text.size()));
    std::vector<uint8_t> reply(m_sendHead, m_sendHead + kDvripHeaderSize);
    reply.insert(reply.end(), text.begin(), text.end());
    int sent = SendBackMessage(0, reply.data(), static_cast<uint32_t>(reply.size()));
    if (m_sendHead[8] == 0) {
        if (m_OprConn->autoRegId != -1)
            autoRegTaskLoggedIn(m_OprConn->autoRegId, m_autoRegProtocol);
    } else {
        // Slows a guesser down without stalling the service thread: only
        // this connection's next requests wait.
        connHoldInput(m_OprConn, kRefusedLoginPauseMs);
    }
    return sent;
}

int CmdsUserLogin::login()
{
    int32_t err = 0;
    if (offerTLS())
        return 0;
    err = loginInit();
    if (err == 0) {
        if (decodePassWord() != 0) {
            err = kErrGeneral;
        } else if (checkOnline()) {
            return sendLoginReply();
        } else if (m_loginType == 2 && m_loginStep == 1) {
            m_loginStep = 2;
            std::string random;
            if (getRandom(random)) {
                if (CUserHelper* helper = GetOperator())
                    helper->setRandom(random);
                if (sendRandomInfo(random) < 0)
                    DVRIP_WARN("%s:%d, sendRandomInfo is failed!\n", __FILE__, __LINE__);
            }
            return 0;
        } else {
            DVRIP_DEBUG("%s:%d,========= login=============!\n", __FILE__, __LINE__);
            int userId = -1;
            if (doLogin(err, userId) && loginRPCServer(err))
                CNetWorkService::instance()->insertConnSeqUsrID(userId, m_OprConn->ulConnSequenceFlag);
        }
    }
    setLoginResult(err);
    return sendLoginReply();
}

int CmdsUserLogin::logout()
{
    std::memset(m_sendHead, 0, sizeof m_sendHead);
    m_sendHead[kHdrCmd] = 0x0B;
    m_sendHead[1] = 1;
    m_sendHead[kHdrVer] = dvripVersionByte();
    uint32_t id = readLE32(m_pDVRIPHead + 8);
    if (m_OprConn->loggedIn && id == m_OprConn->ulConnSequenceFlag) {
        m_OprConn->logoutMark = 1;
        connRequestClose(m_OprConn);
        m_sendHead[8] = 0;
    } else {
        m_sendHead[8] = 1;
    }
    int sent = SendBackHead(0, m_sendHead);
    DVRIP_DEBUG("Logout SendBackMessage:%d\n", sent);
    if (m_sendHead[8] == 0)
        closeRPCSession();
    return sent;
}

void CmdsUserLogin::closeRPCSession()
{
    if (m_rpcSessionId == 0)
        return;
    F6Adaptor::CF6Server* adaptor = AdaptorManager::instance()->remove(static_cast<uint32_t>(m_rpcSessionId));
    if (adaptor != nullptr) {
        Json::Value unused;
        adaptor->logout(unused);
        adaptor->Close();
    }
    m_rpcSessionId = 0;
}

void CmdsUserLogin::baseRPCParams(Json::Value& params)
{
    params["serverAddress"] = kLoopback;
    params["clientAddress"] = clientAddress();
    params["serverPort"] = kRpcDefaultPort;
    params["userName"] = m_userName;
    params["clientType"] = "Local";
}

bool CmdsUserLogin::getRandom(std::string& random)
{
    // A repeated first step starts over: the earlier step's session ends.
    closeRPCSession();
    Json::Value params(Json::objectValue);
    baseRPCParams(params);
    params["loginTime"] = "first";
    params["password"] = "*******";
    Json::Value answer;
    if (!AdaptorManager::instance()->allocImp(params, answer)) {
        DVRIP_WARN("%s:%d,alloc random is failed!\n", __FILE__, __LINE__);
        return false;
    }
    DVRIP_DEBUG("%s:%d,getrRandom response = %s!\n", __FILE__, __LINE__, jsonText(answer).c_str());
    const Json::Value& value = Utils::jsonMember(Utils::jsonMember(answer, "params"), "random");
    uint32_t session = Utils::jsonToUInt(Utils::jsonMember(answer, "session"));
    if (!answer.isObject() || !value.isString()) {
        DVRIP_WARN("%s:%d,getrRandom is failed!\n", __FILE__, __LINE__);
        // The session was registered all the same: it must not outlive us.
        m_rpcSessionId = static_cast<int32_t>(session);
        closeRPCSession();
        return false;
    }
    random = value.asString();
    m_rpcSessionId = static_cast<int32_t>(session);
    return true;
}

int CmdsUserLogin::sendRandomInfo(const std::string& random)
{
    std::string serial;
    Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
    if (box)
        box->getSerialNo(serial);
    char text[1024];
    int n = std::snprintf(text, sizeof text, "Realm:Login to %s\r\nRandom:%s\r\n\r\n", serial.c_str(),
                          random.c_str());
    size_t length = n < 0 ? 0 : (static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
    m_sendHead[8] = 1;
    m_sendHead[9] = 14;
    writeLE32(m_sendHead + 16, 0);
    m_sendHead[29] = 0;
    writeLE32(m_sendHead + kHdrExtLen, static_cast<uint32_t>(length));
    std::vector<uint8_t> reply(m_sendHead, m_sendHead + kDvripHeaderSize);
    reply.insert(reply.end(), text, text + length);
    return SendBackMessage(0, reply.data(), static_cast<uint32_t>(reply.size()));
}

bool CmdsUserLogin::loginRPCServer(int32_t& err)
{
    Component::TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
    if (!config) {
        err = kErrRunning;
        return false;
    }
    int port = kRpcDefaultPort;
    Json::Value table;
    config->getConfig("_RPCServer_", table);
    const Json::Value& configured = Utils::jsonMember(table, "Port");
    if (!table.isNull() && configured.isIntegral() && !configured.isBool())
        port = Utils::jsonToInt(configured);
    else
        DVRIP_DEBUG("%s:%d, loginRPCServer user default port!\n", __FILE__, __LINE__);

    int mode = 1;
    Manager::getLoginEncryptionMode(m_userName.c_str(), mode);
    Json::Value params(Json::objectValue);
    baseRPCParams(params);
    params["serverPort"] = port;
    params["clientType"] = "Local";
    if (m_loginType == 2) {
        CUserHelper* helper = GetOperator();
        params["password"] = helper ? helper->getPassword() : std::string();
        params["authorityType"] = "Default";
        params["passwordType"] = "Default";
        params["loginTime"] = "second";
        params["session"] = static_cast<uint32_t>(m_rpcSessionId);
    } else {
        params["password"] = m_password;
        params["authorityType"] = mode == 1 ? "Default" : "OldDigest";
        params["passwordType"] = "Plain";
    }
    Json::Value answer;
    bool created = AdaptorManager::instance()->create(params, answer);
    DVRIP_DEBUG("%s::%s:%d Connect RPCServer response = %s!\n", __FILE__, __func__, __LINE__,
                jsonText(answer).c_str());
    DVRIP_DEBUG("%s::%s:%d Connect RPCServer bRet = %d!\n", __FILE__, __func__, __LINE__, created ? 1 : 0);
    if (created) {
        uint32_t s = Utils::jsonToUInt(Utils::jsonMember(answer, "session"));
        m_rpcSessionId = static_cast<int32_t>(s);
        if (LoggedInSeqRegistry::find(s)) {
            DVRIP_WARN("%s::%s:%d Same session ID exists!\n", __FILE__, __func__, __LINE__);
            err = kErrRunning;
            return false;
        }
        m_OprConn->ulConnSequenceFlag = s;
        DVRIP_DEBUG("%s::%s:%d LoginRPCServer ok!\n", __FILE__, __func__, __LINE__);
        return true;
    }
    // The manager has closed the refused session already.
    m_rpcSessionId = 0;
    const Json::Value& code = Utils::jsonMember(Utils::jsonMember(answer, "error"), "code");
    if (code.isIntegral() && !code.isBool()) {
        err = Utils::jsonToInt(code);
        if (err == 0)
            err = kErrRunning;
    } else {
        DVRIP_WARN("%s::%s:%d Connect RPCServer failed!\n", __FILE__, __func__, __LINE__);
    }
    if (err == 0)
        err = kErrRunning;
    return false;
}

}  // namespace DVRIP
}  // namespace Zolva
