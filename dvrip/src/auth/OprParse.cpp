#include "dvrip/src/auth/OprParse.h"

#include <cstdio>
#include <string>

#include <json/value.h>

#include "dvrip/src/config/DPStrParse.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

const NameValue F4ParameterTable[] = {
    {"Zolva.Device.IDEInfo.Query.ExtInfo", 0},
    {"Zolva.Device.IVS.LineFlow.General", 1},
    {"Zolva.Device.SysInfo.Query.SubModules", 2},
    {"Zolva.Device.MultiPreview.Control", 3},
    {"Zolva.Device.PlaybackCompress.Control", 4},
    {"Zolva.Device.Audio.Talkback.Cfg", 5},
    {"Zolva.Device.VideoOut.General", 6},
    {"Zolva.Device.VideoOut.TV.MultiCombin", 7},
    {"Zolva.Device.VideoOut.TV.Scout.CfgScout", 8},
    {"Zolva.Device.VideoOut.TV.CfgTv", 9},
    {"Zolva.Device.VideoOut.TV.Cfg.Adjust", 10},
    {"Zolva.Device.VideoOut.TV. DynamicCombin", 11},
    {"Zolva.Device.StreamMedia.Info", 12},
    {"Zolva.Device.StreamMedia.SIP.Cfg", 13},
    {"Zolva.Device.StreamMedia.SIP.State", 14},
    {"Zolva.Device.StreamMedia.SIP.HardKey", 15},
    {"Zolva.Device.Decode.ControlPlayback.Start", 16},
    {"Zolva.Device.Decode.ControlPlayback.Progress", 17},
    {"Zolva.Device.Decode.ChannelState", 18},
    {"Zolva.Device.Decode.Cfg", 19},
    {"Zolva.Device.Decode.TourCfg", 20},
    {"Zolva.Device.Decode.Control", 21},
    {"Zolva.Device.Decode.Policy", 22},
    {"Zolva.Device.Decode.TipLayout", 23},
    {"Zolva.Device.Record.General", 24},
    {"Zolva.Device.Record.Backup.Extra", 25},
    {"Zolva.Device.Record.Backup.General", 26},
    {"Zolva.Device.Record.Backup.Device", 27},
    {"Zolva.Device.Record.Backup.Control.Start", 28},
    {"Zolva.Device.Record.Backup.Control.Stop", 29},
    {"Zolva.Device.Record.Backup.Control.Progress", 30},
    {"Zolva.Device.Record.Backup.FormatDevice", 31},
    {"Zolva.Device.OnVehicle.General", 32},
    {"Zolva.Device.OnVehicle.Wifi.State", 33},
    {"Zolva.Device.OnVehicle.Wifi.Config", 34},
    {"Zolva.Device.ATM.General", 35},
    {"Zolva.Device.ATM.Overlap.General", 36},
    {"Zolva.Device.ATM.Overlap.Config", 37},
    {"Zolva.Device.Network.Talk.General", 38},
    {"Zolva.Device.Network.IPFilter", 39},
    {"Zolva.Device.Network.MacFilter", 40},
    {"Zolva.Device.Network.IPMacFilter", 41},
    {"Zolva.Device.Network.ControlConnection.Port", 42},
    {"Zolva.Device.Network.ControlConnection.Passive", 43},
    {"Zolva.Device.Network.CtrolRegister.Choose", 44},
    {"Zolva.Device.Network.RegSubLink.Port", 45},
    {"Zolva.Device.Network.Sniffer.Cfg.Group", 46},
    {"Zolva.Device.Network.ControlConnection.AckSubChannel", 47},
    {"Zolva.Device.Network.Monitor.General", 48},
    {"Zolva.Device.Network.PlayBack.General", 49},
    {"Zolva.Device.Network.PlayBack.Pause", 50},
    {"Zolva.Device.Network.PlayBack.CtlSpeed", 51},
    {"Zolva.Device.Network.PlayBack.Offset", 52},
    {"Zolva.Device.Network.PlayBack.Stop", 53},
    {"Zolva.Device.Network.PlayBack.download", 54},
    {"Zolva.Device.Network.Preview.General", 55},
    {"Zolva.Device.Network.PlayBack.Compress", 56},
    {"Zolva.Device.Network.Mobile.EventMessageSending.Cfg", 57},
    {"Zolva.Device.Network.Mobile.SMSActivation.Cfg", 58},
    {nullptr, 0},
};

const NameValue F5RequestTable[] = {
    {"NAS", 16},
    {"Record", 0},
    {"Encode", 2},
    {"MotionDetect", 5},
    {"Alarm", 4},
    {"BlindDetect", 6},
    {"LossDetect", 7},
    {"NetAlarm", 3},
    {"StorageNotExist", 8},
    {"StorageFailure", 10},
    {"StorageLowSpace", 9},
    {"NetAbort", 11},
    {"IPConflict", 12},
    {"MacConflict", 23},
    {"Ptz", 14},
    {"HealthMail", 17},
    {"SnapInfo", 13},
    {"WaterMark", 15},
    {"FetchMoneyOverTime", 24},
    {"DeviceStatus", 25},
    {"HardDiskTank", 26},
    {"RaidGroup", 27},
    {"StoragePoolGroup", 28},
    {"StoragePositionGroup", 29},
    {"VideoInDev", 30},
    {"IpsServer", 31},
    {"SpotMatrix", 18},
    {"DspEncodeCap", 20},
    {"HolidaySchedule", 1},
    {"SplitTour", 19},
    {"DevRecordGroup", 22},
    {nullptr, 0},
};

namespace {

const NameValue kF4Methods[] = {
    {"GetParameterNames", 0}, {"SetParameterNames", 1}, {"SetParameterValues", 2},
    {"GetParameterValues", 3}, {"AddObject", 4},        {"DeleteObject", 5},
    {nullptr, 0},
};

// Codec method type (1..6) to the method number of the operation code.
int methodNumberOfType(int type)
{
    switch (type) {
    case CDPStrParse::methodGetParameterNames: return 0;
    case CDPStrParse::methodSetParameterNames: return 1;
    case CDPStrParse::methodSetParameterValues: return 2;
    case CDPStrParse::methodGetParameterValues: return 3;
    case CDPStrParse::methodAddObject: return 4;
    case CDPStrParse::methodDeleteObject: return 5;
    default: return -1;
    }
}

uint32_t makeCode(uint8_t command, uint8_t first, uint8_t second)
{
    return (static_cast<uint32_t>(command) << 24) | (static_cast<uint32_t>(first) << 16) |
           (static_cast<uint32_t>(second) << 8) | 0xFFu;
}

uint32_t f4CodeOf(int parameter, int method)
{
    if (parameter < 0 || method < 0)
        return kNoOperation;
    return makeCode(0xF4, static_cast<uint8_t>(parameter), static_cast<uint8_t>(method));
}

// The text is read by the same codec as the command handler uses, so blanks
// around the method or parameter name cannot make the two see different
// operations.
uint32_t f4Code(const std::string& text)
{
    CDPStrParse parser(text);
    const CDPStrEnvelope* envelope = parser.getEnvelope(0);
    if (envelope == nullptr)
        return kNoOperation;
    int type = 0;
    int response = 0;
    parser.getType(type, response);
    return f4CodeOf(NameValueIndexByName(F4ParameterTable, envelope->parameterName().c_str()),
                    methodNumberOfType(type));
}

uint32_t f5Code(const std::string& text)
{
    Json::Value root;
    if (!Utils::jsonParse(text, root))
        return kNoOperation;
    const Json::Value& name = Utils::jsonPath(root, "Request.Name");
    if (!Utils::jsonMember(root, "Request").isObject() || !name.isString())
        return kNoOperation;
    const NameValue* entry = findNameValueByName(F5RequestTable, name.asCString());
    if (entry == nullptr)
        return kNoOperation;
    return makeCode(0xF5, static_cast<uint8_t>(entry->value), 0xFF);
}

}  // namespace

int f4MethodNumber(const std::string& method)
{
    const NameValue* entry = findNameValueByName(kF4Methods, method.c_str());
    return entry ? entry->value : -1;
}

uint32_t f4OperationCode(const std::string& method, const std::string& parameterName)
{
    return f4CodeOf(NameValueIndexByName(F4ParameterTable, parameterName.c_str()), f4MethodNumber(method));
}

CZV2CompactOprParse::CZV2CompactOprParse()
{
    struct Row {
        uint32_t format;
        std::initializer_list<uint8_t> commands;
    };
    const Row rows[] = {
        {0x08FFFFFF, {0xA1, 0x23, 0xA6, 0x62, 0xA4}},
        {0x09FFFFFF, {0x20, 0xA2}},
        {0x0810FFFF, {0x60}},
        {0x1018FFFF, {0xA3, 0xC1}},
        {0xFFFFFFFF, {0x1A, 0x1B, 0xA5, 0xA8, 0xC6, 0x11, 0x12, 0x1D, 0x24, 0x80, 0xC2, 0xC5, 0xC9, 0xCA,
                      0xCB, 0xCC, 0xCE, 0xC7, 0xCD, 0xD1, 0xD2, 0x83, 0x61, 0x10, 0x81, 0xF3, 0x98}},
        {0xFFFFFFFF, {0xF4, 0xF5}},
    };
    for (const Row& row : rows) {
        for (uint8_t c : row.commands)
            m_formats[c] = row.format;
    }
}

bool CZV2CompactOprParse::getFormat(uint8_t command, uint32_t& format) const
{
    auto it = m_formats.find(command);
    if (it == m_formats.end())
        return false;
    format = it->second;
    return true;
}

uint32_t CZV2CompactOprParse::getOperationCode(const uint8_t* message, size_t length) const
{
    if (message == nullptr || length < kDvripHeaderSize)
        return kNoOperation;
    uint8_t command = message[kHdrCmd];
    uint32_t format = 0;
    if (!getFormat(command, format)) {
        DVRIP_DEBUG("%s:%d [0x%02x] not in map\n", __FILE__, __LINE__, command);
        return kNoOperation;
    }
    if (command == 0xF4 || command == 0xF5) {
        uint64_t extension = hdrExtLen(message);
        uint64_t available = length - kDvripHeaderSize;
        if (extension > available)
            extension = available;
        std::string text(reinterpret_cast<const char*>(message) + kDvripHeaderSize, static_cast<size_t>(extension));
        return command == 0xF4 ? f4Code(text) : f5Code(text);
    }
    uint8_t firstPos = static_cast<uint8_t>(format >> 24);
    uint8_t secondPos = static_cast<uint8_t>(format >> 16);
    uint8_t first = firstPos < kDvripHeaderSize ? message[firstPos] : 0xFF;
    uint8_t second = secondPos < kDvripHeaderSize ? message[secondPos] : 0xFF;
    return makeCode(command, first, second);
}

}  // namespace DVRIP
}  // namespace Zolva
