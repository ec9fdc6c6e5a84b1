// What the device is and can do, for 0xA4: the general information (0),
// the device type (11), the watermark capability (17), the languages (20),
// a fixed capability word (25), the protocol function list (26), the
// vendor (29) and the device's web address (39).
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/query/ICommPort.h"
#include "dvrip/src/compact/IQuerySysInfoCompact.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Zolva2ProtocolCompact::GeneralInfo;
using Zolva2ProtocolCompact::PackedFields;

constexpr uint32_t kGeneralInfoSize = 44;

const char* const kFunctions[] = {
    "FTP:1:Record,Snap",
    "SMTP:1:AlarmText,AlarmSnap,HealthMail",
    "NTP:2:AdjustSysTime",
    "VideoCover:1:MutiCover",
    "AutoRegister:1:Login",
    "DriverTypeInfo:1:DriverType",
    "AutoMaintain:1:Reboot,DeleteFiles,ShutDown",
    "UPNP:1:SearchDevice",
    "DHCP:1:RequestIP",
    "STORE POSITION:1:FTP",
    "DefaultQuery:1:DQuery",
    "ImportantRecID:1:RECID",
    "SNMP:1:SNMPConfig",
    "ISCSI:1:ISCSIConfig",
    "PlayBackSpeedControl:1:SpeedUp",
    "ACFControl:1:ACF",
    "IPV6:1:IPV6Config",
    "DavinciModule:1:WorkSheetCFGApart,StandardGOP",
    "Zolva.a4.9:1:Login",
    "Zolva.Device.Record.General:1:General",
    "Log:1:PageForPageLog",
    "QueryURL:1:CONFIG",
    "SearchRecord:1:V3",
    "BackupVideoExtFormat:1:DAV,ASF",
    "Zolva_Config:1:Json,V3,MotionDetect_F6",
    "ProtocolFramework:1:V3_1",
    "DynamicMultiConnecting:1:TalkSnd",
};

// Widths of the six bit fields of a packed word, from bit 0 upward.
const unsigned kPackedWidths[] = {6, 6, 5, 5, 4, 6};

uint32_t packFields(const PackedFields& p)
{
    const uint8_t fields[] = {p.f0, p.f1, p.f2, p.f3, p.f4, p.f5};
    uint32_t word = 0;
    unsigned shift = 0;
    for (size_t i = 0; i < 6; ++i) {
        word |= (fields[i] & ((1u << kPackedWidths[i]) - 1)) << shift;
        shift += kPackedWidths[i];
    }
    return word;
}

bool hasTextElement(const Json::Value& list, const char* text)
{
    if (!list.isArray())
        return false;
    for (const Json::Value& item : list) {
        if (item.isString() && item.asString() == text)
            return true;
    }
    return false;
}

bool appendText(CmdsDVRInfo& op, const std::string& text)
{
    return op.appendReply(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

void packGeneralInfo(const GeneralInfo& info, uint8_t* record)
{
    for (size_t i = 0; i < 4; ++i)
        record[i] = info.bytes[i];
    for (size_t i = 0; i < 3; ++i)
        writeLE32(record + 4 + 4 * i, info.words[i]);
    writeLE32(record + 16, packFields(info.packedA));
    writeLE32(record + 20, packFields(info.packedB));
    for (size_t i = 0; i < 5; ++i)
        writeLE32(record + 24 + 4 * i, info.tail[i]);
}

std::string functionList()
{
    std::string text;
    for (const char* entry : kFunctions) {
        if (!text.empty())
            text += "&&";
        text += entry;
    }
    auto add = [&text](const char* entry) {
        text += "&&";
        text += entry;
    };
    Json::Value ptzAlarm = getProductDefinition("PtzAlarm");
    if (!ptzAlarm.isNull() && !Utils::jsonToBool(ptzAlarm))
        add("HideFunc:1:PTZ");
    if (Utils::jsonToInt(getProductDefinition("MaxExtraStream")) == 3)
        add("ENCODE OPTION:1:MultiAssiOption");
    if (!getProductDefinition("PicInPicCom").isNull())
        add("PicInPic:1:PicInPicConfig,PicInPicStorage,PicInPicEncode");
    NetInterfaceCounts net = countNetInterfaces();
    for (int i = 0; i < net.mobile; ++i)
        add("NWDevType:1:NWDEV_3G");
    if (net.wired >= 2)
        add("Zolva.MultiNet:1:Config");
    Component::TComPtr<Comm::ICommPort> ports = Component::getLocalInstance<Comm::ICommPort>();
    if (ports && ports->hasGps(0))
        add("Zolva.Gps:1:Locate");
    if (CDVRIPMagicBox::instance()->getLocalChannelCount() > 0) {
        add("CommSniffer:1:CommATM");
        add("NetSniffer:1:NetSniffer");
    }
    if (hasTextElement(getProductDefinition("ZV3ToF6"), "Log"))
        add("ZV3ToF6:1:Log");
    if (Component::getLocalInstance<RPCServer::IRPCCipher>())
        add("Net:1:RSA");
    return text;
}

int onQueryGeneralInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<Zolva2ProtocolCompact::IQuerySysInfoCompact> compact =
        Component::getComponentInstance<Zolva2ProtocolCompact::IQuerySysInfoCompact>(op.loginSelection());
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IQuerySysInfoCompact component!\n", __FILE__,
                    "CmdsDVRInfo::onQueryGeneralInfo", __LINE__);
        return -1;
    }
    GeneralInfo info{};
    compact->getGeneralInfo(info);
    uint8_t record[kGeneralInfoSize] = {};
    packGeneralInfo(info, record);
    return op.appendReply(record, sizeof record) ? 0 : -1;
}

int onQueryDeviceType(CmdsDVRInfo& op)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        DVRIP_ERROR("%s:%d,can't get IMagicBoxPtr!", __FILE__, __LINE__);
        return 1;
    }
    std::string type;
    if (!box->getDeviceType(type))
        return 1;
    return appendText(op, type) ? 0 : -1;
}

int onQueryWaterMarkCaps(CmdsDVRInfo& op)
{
    Json::Value caps = getProductDefinition("ZV2Caps");
    if (caps.isNull() || !Utils::jsonHasMember(caps, "VideoWaterMark")) {
        op.replyHead()[16] = 2;
        return op.appendReply(nullptr, 0) ? 0 : -1;
    }
    const Json::Value& mark = Utils::jsonMember(caps, "VideoWaterMark");
    uint8_t r[4] = {};
    r[0] = static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(mark, "Support"), 8));
    r[1] = static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(mark, "Type"), 8));
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQuerySupportedLanguage(CmdsDVRInfo& op)
{
    std::string text;
    Json::Value languages = getProductDefinition("Languages");
    for (Json::ArrayIndex i = 0; languages.isArray() && i < languages.size(); ++i) {
        if (i != 0)
            text += "|";
        text += Utils::jsonToString(languages[i]);
    }
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get configmanager component!\n", __FILE__,
                    "CmdsDVRInfo::onQuerySupportedLanguage", __LINE__);
        return -1;
    }
    Json::Value language;
    config->getDefault("Language", language);
    text += "&&";
    text += Utils::jsonToString(language);
    return appendText(op, text) ? 0 : -1;
}

int onQueryFixedCaps(CmdsDVRInfo& op)
{
    static const uint8_t caps[4] = {1, 0, 0, 0};
    op.replyHead()[16] = 2;
    return op.appendReply(caps, sizeof caps) ? 0 : -1;
}

int onQueryFunctionList(CmdsDVRInfo& op)
{
    return appendText(op, functionList()) ? 0 : -1;
}

int onQueryVendor(CmdsDVRInfo& op)
{
    std::string text = Utils::jsonToString(getProductDefinition("Vendor")) + "::" +
                       Utils::jsonToString(getProductDefinition("VendorAbbr"));
    return appendText(op, text) ? 0 : -1;
}

int onQueryURLInfo(CmdsDVRInfo& op)
{
    if (op.request()[12] != 0)
        return -1;
    uint8_t* head = op.replyHead();
    head[16] = 0;
    // The address carries the login's password: only the asking link's own
    // login may have it, and it is never logged.
    std::string address;
    conn* c = op.getConn();
    bool known = c != nullptr && c->loggedIn != 0 && c->ulConnSequenceFlag != 0 &&
                 CDVRIPConfigManager::instance()->getURLInfo(c->ulConnSequenceFlag, address) == 0;
    if (!known) {
        address.clear();
        head[16] = 2;
    }
    return appendText(op, address) ? 0 : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
