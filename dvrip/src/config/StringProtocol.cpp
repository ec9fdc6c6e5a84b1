#include "dvrip/src/config/StringProtocol.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/config/AccessFilterItems.h"
#include "dvrip/src/config/AtmItems.h"
#include "dvrip/src/config/BackupItems.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/DecoderItems.h"
#include "dvrip/src/config/DeviceDescriptionItems.h"
#include "dvrip/src/config/SipItems.h"
#include "dvrip/src/config/TalkbackItems.h"
#include "dvrip/src/config/TvWallItems.h"
#include "dvrip/src/config/VehicleItems.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

enum class Rights : uint8_t {
    plain,    // no channel; refused: "InValidAuthority"
    plain4,   // no channel; refused: "Error" with reply byte 8 = 4
    channel,  // the channel the request names for the link type ("*" when none)
    list,     // every channel of the request's '&' list
    binding,  // a new sub-connection: its binding to the session is the check
};

struct Method {
    const char* method;  // null: any method
    F4Handler handler;
};

struct Item {
    const char* name;
    Method methods[4];
    Rights rights;
    int link;
    // Checked as this name where the rights table lacks the item's own.
    const char* rightsAs = nullptr;
};

const char* const kGet = "GetParameterValues";
const char* const kSet = "SetParameterValues";
const char* const kNames = "GetParameterNames";
const char* const kSetNames = "SetParameterNames";
const char* const kAdd = "AddObject";
const char* const kDelete = "DeleteObject";

const char* const kSmsActivation = "Zolva.Device.Network.Mobile.SMSActivation.Cfg";
const char* const kMonitorGeneral = "Zolva.Device.Network.Monitor.General";

F4Handler const U = &OnUnsupportedItem;

const Item kItems[] = {
    {"Zolva.Device.Network.IPFilter", {{kGet, &onQueryIpFilter}, {kSet, &onModIpFilter}}, Rights::plain, 0},
    {"Zolva.Device.Audio.Talkback.Cfg", {{kGet, &onQueryTalkback}, {kSet, &onModTalkback}}, Rights::plain4, 0},
    {"Zolva.Device.Network.Mobile.EventMessageSending.Cfg",
     {{kGet, &onQueryMobileEventMessages}, {kSet, &onModMobileEventMessages}}, Rights::plain4, 0},
    {"Zolva.Device.Network.Mobile.SMSActivation.Cfg",
     {{kGet, &onQueryMobileSmsActivation}, {kSet, &onModMobileSmsActivation}}, Rights::plain4, 0},
    {"Zolva.Device.Network.Mobile.DialInActivation.Cfg",
     {{kGet, &onQueryMobileDialInActivation}, {kSet, &onModMobileDialInActivation}}, Rights::plain4, 0,
     kSmsActivation},
    {"Zolva.Device.VideoOut.General", {{kNames, &onQueryVideoStandard}, {kSetNames, &onSetVideoStandard}}, Rights::plain, 0},
    {"Zolva.Device.Record.General", {{kGet, &onQueryRecordGeneral}}, Rights::plain, 0},
    {"Zolva.Device.StreamMedia.Info", {{nullptr, &onStreamMediaInfo}}, Rights::plain, 0},
    {"Zolva.Device.StreamMedia.SIP.Cfg", {{kGet, &onQuerySIPCfg}, {kSet, &onModSIPCfg}}, Rights::plain, 0},
    {"Zolva.Device.StreamMedia.SIP.State", {{kGet, &onQuerySIPState}}, Rights::plain, 0},
    {"Zolva.Device.Network.ControlConnection.Passive", {{kAdd, &onAddSubConn}, {kDelete, &onDeleteSubConn}},
     Rights::plain, 0},
    {"Zolva.Device.Network.ControlConnection.Port", {{kDelete, &onDeleteSubConn}}, Rights::plain, 0},
    {"Zolva.Device.Network.ControlConnection.AckSubChannel", {{kNames, &onAckSubChannel}}, Rights::binding, 0},
    {"Zolva.Device.Network.Monitor.General", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 1},
    {"Zolva.Device.Network.PlayBack.General", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 2},
    {"Zolva.Device.Network.PlayBack.Pause", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 3},
    {"Zolva.Device.Network.PlayBack.Offset", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 4},
    {"Zolva.Device.Network.PlayBack.Stop", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 5},
    {"Zolva.Device.Network.PlayBack.download", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 6},
    {"Zolva.Device.SysInfo.Query.SubModules", {{kNames, &onQuerySubmodules}}, Rights::plain, 0},
    {"Zolva.Device.Decode.Cfg", {{kGet, &onQueryDecodeCfg}}, Rights::plain, 0},
    {"Zolva.Device.Network.Talk.General", {{nullptr, &onTalkItem}}, Rights::plain, 7},
    {"Zolva.Device.Network.PlayBack.CtlSpeed", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 9},
    {"Zolva.Device.Network.RegSubLink.Port", {{kAdd, &onRegSubLink}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.General", {{nullptr, &onQueryBackupDeviceList}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.Device", {{nullptr, &onQueryBackupDeviceInfo}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.Control.Start", {{nullptr, &onStartBackup}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.Control.Stop", {{nullptr, &onStopBackup}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.Control.Progress", {{nullptr, &onQueryBackupProgress}}, Rights::plain, 0},
    {"Zolva.Device.Record.Backup.FormatDevice", {{nullptr, &onFormatBackupDevice}}, Rights::plain, 0},
    {"Zolva.Device.IDEInfo.Query.ExtInfo", {{kGet, &onQueryDiskDamageLevel}}, Rights::plain, 0},
    {"Zolva.Device.Network.IPMacFilter", {{kGet, &onQueryIpMacFilter}, {kSet, &onModIpMacFilter}}, Rights::plain, 0},
    {"Zolva.Device.ATM.Overlap.General", {{kGet, &OnQueryATMGeneral}}, Rights::plain, 0},
    {"Zolva.Device.ATM.Overlap.Config", {{kGet, &OnQueryATMConfig}, {kSet, &OnModATMConfig}}, Rights::plain, 0},
    {"Zolva.Device.ATM.General", {{kGet, &OnQueryATMCardTypes}}, Rights::plain, 0},
    {"Zolva.Device.VideoOut.TV.MultiCombin",
     {{kGet, &onQueryNVDTVCmb}, {kSet, &onSetNVDTVCmb}, {kAdd, &onAddObjectTVCombin}, {kDelete, &onDeleteObjectTVCombin}},
     Rights::plain, 0},
    {"Zolva.Device.VideoOut.TV.Scout.CfgScout", {{kGet, &onQueryTVScoutCfg}, {kSet, &onModTVScoutCfg}}, Rights::plain, 0},
    {"Zolva.Device.VideoOut.TV.CfgTv", {{kGet, &onQueryTVConfig}, {kSet, &onSetTVConfig}}, Rights::plain, 0},
    {"Zolva.Device.VideoOut.TV.Cfg.Adjust", {{kGet, &onQueryTVAdjustConfig}, {kSet, &onSetTVAdjustConfig}}, Rights::plain, 0},
    {"Zolva.Device.Decode.ChannelState", {{kGet, &onQueryDecChannelState}}, Rights::plain, 0},
    {"Zolva.Device.Decode.Policy", {{kGet, &onQueryDecoderPolicy}, {kSet, &onSetDecoderPolicy}}, Rights::plain, 0},
    {"Zolva.Device.Decode.Control", {{kSet, &onSetDecodeControl}}, Rights::plain, 0},
    {"Zolva.Device.Decode.TourCfg", {{kGet, &onQueryDecodeTourConfig}, {kSet, &onSetDecodeTourConfig}}, Rights::plain, 0},
    {"Zolva.Device.Decode.TipLayout", {{kGet, &onQueryTipLayout}, {kSet, &onSetTipLayout}}, Rights::plain, 0},
    {"Zolva.Device.OnVehicle.General", {{kGet, &onQueryVehicleGeneral}, {kSet, &onModVehicleGeneral}}, Rights::plain,
     0},
    {"Zolva.Device.OnVehicle.Wifi.State", {{kNames, &onQueryWifiWorkInfo}}, Rights::plain, 0},
    {"Zolva.Device.OnVehicle.Wifi.List", {{kGet, &onQueryWifiList}, {kSet, U}}, Rights::plain, 0, kSmsActivation},
    {"Zolva.Device.OnVehicle.Wifi.Config", {{kAdd, U}, {kDelete, U}}, Rights::plain, 0},
    {"Zolva.Device.OnVehicle.Wifi.Action", {{"Action", U}}, Rights::plain, 0, kSmsActivation},
    {"Zolva.Device.Network.Preview.General", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 8},
    {"Zolva.Device.Network.PlayBack.Compress", {{nullptr, &onDynamicLinkItem}}, Rights::list, 11},
    {"Zolva.Device.PlaybackCompress.Control", {{nullptr, &onCompressControl}}, Rights::list, 12},
    {"Zolva.Device.Network.Monitor.Policy", {{nullptr, &onDynamicLinkItem}}, Rights::channel, 14, kMonitorGeneral},
};

constexpr int kItemCount = static_cast<int>(std::size(kItems));
static_assert(kItemCount == 53, "one row per parameter name");

int itemIndex(const std::string& name)
{
    for (int i = 0; i < kItemCount; ++i) {
        if (name == kItems[i].name)
            return i;
    }
    return -1;
}

enum { refusedPlain = -1, unknownName = -2, refusedPlain4 = -3 };

bool allowed(conn* c, const std::string& method, const Item& item, int channel)
{
    // Nothing but a sub-connection's acknowledgement is served before login,
    // also where the rights table asks no right.
    if (c == nullptr || !c->loggedIn)
        return false;
    return CAuthorityChecker::instance()->checkF4Parameter(c, method, item.rightsAs ? item.rightsAs : item.name,
                                                           channel);
}

int CheckParameterAuthority(CmdsConfigUpdate& operation, const std::string& method, const std::string& name,
                            const std::string& whole)
{
    const int index = itemIndex(name);
    if (index < 0)
        return unknownName;
    DVRIP_INFO("%s:%d, OnFunStringProtorol req index is %d\n", __FILE__, __LINE__, index);
    const Item& item = kItems[index];
    conn* c = operation.connection();
    switch (item.rights) {
    case Rights::binding:
        return index;
    case Rights::plain4:
        return allowed(c, method, item, -1) ? index : refusedPlain4;
    case Rights::channel: {
        // A request that names no channel needs the right for every channel.
        int channel = CNetDynamicManager::instance()->GetOperationChannel(item.link, whole);
        return allowed(c, method, item, channel < 0 ? -1 : channel) ? index : refusedPlain;
    }
    case Rights::list: {
        std::vector<int> channels;
        parseSubChannels(whole, &channels);
        if (channels.empty())
            channels.push_back(-2);  // checked as -1: every channel
        for (int channel : channels) {
            if (!allowed(c, method, item, channel + 1))
                return refusedPlain;
        }
        return index;
    }
    case Rights::plain:
    default:
        return allowed(c, method, item, -1) ? index : refusedPlain;
    }
}

// The handler of the item's row for the method; null when it has none.
F4Handler handlerOf(int index, const std::string& method)
{
    for (const Method& m : kItems[index].methods) {
        if (m.handler == nullptr)
            break;
        if (m.method == nullptr || method == m.method)
            return m.handler;
    }
    return nullptr;
}

void logRefused(CmdsConfigUpdate& operation)
{
    std::string user;
    if (CUserHelper* helper = operation.user())
        helper->getUserName(user);
    DVRIP_ERROR("%s,%d user[%s], req:[0x%02x] check auth failed!\n", __FILE__, __LINE__, user.c_str(),
                operation.requestHead()[kHdrCmd]);
}

}  // namespace

std::string f4Value(const std::string& text, const std::string& key)
{
    return CDyOperation::Parse(text, key);
}

int f4Int(const std::string& text, const std::string& key, bool* present)
{
    const std::string value = f4Value(text, key);
    if (present != nullptr)
        *present = !value.empty();
    return std::atoi(value.c_str());
}

void eachF4Line(const std::string& text, const std::function<bool(const std::string&, const std::string&)>& fn)
{
    for (const std::string& line : splitFields(text, "\r\n", true)) {
        if (line.empty())
            return;
        std::vector<std::string> items = splitFields(line, ":", true);
        if (!fn(items[0], items.size() > 1 ? items[1] : std::string()))
            return;
    }
}

int GetDynamicLinkType(int index)
{
    return index >= 0 && index < kItemCount ? kItems[index].link : 0;
}

int OnUnsupportedItem(F4Request&)
{
    return 1;
}

int onStringProtocol(CmdsConfigUpdate& operation)
{
    const uint8_t* head = operation.requestHead();
    if (head == nullptr) {
        DVRIP_ERROR("%s:%d,OnFunStringProtorol is failed!\n", __FILE__, __LINE__);
        return -1;
    }
    uint32_t length = 0;
    const uint8_t* ext = operation.extension(length);
    // A NUL ends the text.
    const std::string whole = textUpToNul(ext, length);

    uint8_t reply[kDvripHeaderSize] = {};
    reply[kHdrCmd] = 0xF4;
    reply[kHdrVer] = dvripVersionByte();
    CABuffer& replies = sharedReplyBuffer();
    replies.reset(0);

    std::string method, transaction, response, itemText, faultText;
    int result = 1;
    eachF4Line(whole, [&](const std::string& key, const std::string& value) {
        if (key == "TransactionID") {
            response += "TransactionID:" + value + "\r\n";
            transaction = value;
        } else if (key == "Method") {
            method = value;
            response += "Method:" + value + "Response\r\n";
        } else if (key == "ParameterName") {
            response += "ParameterName:" + value + "\r\n";
            const int index = CheckParameterAuthority(operation, method, value, whole);
            if (index == unknownName) {
                result = 1;
                return false;
            }
            if (index == refusedPlain4 || index == refusedPlain) {
                logRefused(operation);
                if (index == refusedPlain4)
                    reply[8] = 4;
                result = index == refusedPlain4 ? 1 : 2;
                return false;
            }
            const F4Handler handler = handlerOf(index, method);
            if (handler == nullptr)
                return true;
            std::string afterName;
            F4Request request{operation, whole, method, transaction, index, itemText, faultText, afterName};
            const int served = handler(request);
            if (served != f4Unchanged)
                result = served;
            response += afterName;
        }
        return true;
    });
    DVRIP_INFO("%s:%d, OnFunStringProtorol ack ret is %d\n", __FILE__, __LINE__, result);

    // -1 and 64 are failures as well: only 0 is success.
    const char* fault = result == 0 ? "OK" : result == 2 ? "InValidAuthority" : nullptr;
    response += "FaultCode:";
    response += fault != nullptr ? std::string(fault) : faultText.empty() ? std::string("Error") : faultText;
    response += "\r\n";
    response += itemText;
    response += "\r\n";
    writeLE32(reply + kHdrExtLen, static_cast<uint32_t>(response.size()));
    replies.append(reply, kDvripHeaderSize);
    replies.append(response.data(), static_cast<uint32_t>(response.size()));
    operation.sendReply(replies.data(), replies.length());
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
