#include "dvrip/src/config/DecoderText.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "app/local/IDevVideoOut.h"
#include "app/local/ILogicDeviceManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const char kDigital[] = "CfgDigitalChn";
const char kRtsp[] = "CfgRtspUrl";
const char kRemoteDevice[] = "RemoteDevice";

// The reply of the digital-channel query, from a view of the channel whose
// members already hold the values the reply shows (defaults and type
// checks applied). The two lines without a key follow it.
const TableSpec kReplyTables[] = {{"Reply"}};
const TextField kDigitalReplyFields[] = {
    {.path = "Reply.PacketSequence", .format = TextFormat::unsignedInteger, .label = "PacketSequence"},
    {.path = "Reply.ProtocolType", .label = "ProtocolType"},
    {.path = "Reply.Result", .label = "Result"},
    {.path = "Reply.DisChn", .format = TextFormat::integer, .label = "DisChn"},
    {.path = "Reply.IP", .label = "IP"},
    {.path = "Reply.Port", .format = TextFormat::integer, .label = "Port"},
    {.path = "Reply.RtspPort", .format = TextFormat::integer, .label = "RtspPort"},
    {.path = "Reply.HttpPort", .format = TextFormat::integer, .label = "HttpPort"},
    {.path = "Reply.DstChn", .format = TextFormat::integer, .label = "DstChn"},
    {.path = "Reply.UserName", .label = "UserName"},
    {.path = "Reply.PassWord", .label = "PassWord", .options = fieldSecret},
    {.path = "Reply.DeviceName", .label = "DeviceName"},
    {.path = "Reply.DstPicType", .label = "DstPicType"},
    {.path = "Reply.Enable", .label = "Enable"},
    {.path = "Reply.VideoIn_Type", .label = "VideoIn_Type"},
    {.path = "Reply.ManuFactory", .label = "ManuFactory"},
    {.path = "Reply.DeviceType", .label = "DeviceType"},
};
const TextSpec kDigitalReply{"DecoderDigitalChannel", kReplyTables, kDigitalReplyFields, TextLayout::lines};

bool definitionFromText(TextContext& context)
{
    const char* definition = context.value == "SD" ? "Standard" : context.value == "HD" ? "High" : nullptr;
    return definition != nullptr && writeTables(context, context.path, Json::Value(definition));
}

// The lines of a digital-channel change, applied to the addressed member
// (the table "Entry" of the conversion).
const TableSpec kEntryTables[] = {{"Entry"}};
const TextField kDigitalChangeFields[] = {
    {.path = "Entry.Address", .label = "IP"},
    {.path = "Entry.Port", .parse = TextParse::integer, .label = "Port", .options = fieldSignedJson},
    {.path = "Entry.RtspPort", .parse = TextParse::integer, .label = "RtspPort", .options = fieldSignedJson},
    {.path = "Entry.HttpPort", .parse = TextParse::integer, .label = "HttpPort", .options = fieldSignedJson},
    {.path = "Entry.UserName", .label = "UserName"},
    {.path = "Entry.Password", .label = "PassWord", .options = fieldSecret},
    {.path = "Entry.Enable", .parse = TextParse::boolIf, .label = "Enable", .word = "True"},
    // Any other value refuses the whole change.
    {.path = "Entry.Definition", .parse = TextParse::hook, .label = "VideoIn_Type", .hook = &definitionFromText},
    {.path = "Entry.ProtocolType", .label = "ManuFactory"},
    {.path = "Entry.DeviceType", .label = "DeviceType"},
    {.path = "Entry.Name", .label = "DeviceName"},
};
const TextSpec kDigitalChange{"DecoderDigitalChannel", kEntryTables, kDigitalChangeFields, TextLayout::lines};

uint32_t sequenceOf(const std::string& text)
{
    uint32_t sequence = 0;
    GetNumberValue(text, "PacketSequence:", sequence);
    return sequence;
}

int analogCount()
{
    return CDVRIPMagicBox::instance()->getLocalChannelCount();
}

int digitalCount()
{
    CDVRIPMagicBox* box = CDVRIPMagicBox::instance();
    return box->getChannelCount() - box->getLocalChannelCount();
}

int tvOutputCount()
{
    int count = 0;
    Component::getFactoryCount<Media::IDevVideoOut>(count, Component::localClassId, Component::emptyServerInfo);
    return count;
}

bool contains(const std::string& text, const char* key)
{
    return text.find(key) != std::string::npos;
}

// An integral member; anything else reads as `fallback`.
int intMember(const Json::Value& object, const char* name, int fallback)
{
    const Json::Value& v = Utils::jsonMember(object, name);
    return Utils::jsonIsIntegral(v) ? static_cast<int32_t>(Utils::jsonToWidth(v, 32)) : fallback;
}

Json::Value channelConfig(DeviceManager::ILogicDeviceManager& devices, int channel)
{
    Json::Value config;
    devices.getChannelConfig(channel, config);
    return config;
}

Component::TComPtr<DeviceManager::ILogicDeviceManager> logicDevices(const char* operation, int line)
{
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    if (!devices)
        DVRIP_ERROR("%s::%s:%d Failed to get logic device manager!\n", __FILE__, operation, line);
    return devices;
}

// The change reply: the text goes out behind the 0xC1 header.
void BuildDecoderModReply(ConfigRequest& request, const char* protocol, int channel, bool ok, uint32_t sequence)
{
    request.replyText = std::string("ProtocolType:") + protocol + "\r\nPacketSequence:" + std::to_string(sequence) +
                        "\r\nResult:" + (ok ? "OK" : "Error") + "\r\nDisChn:" + std::to_string(channel) +
                        "\r\n\r\n";
}

// The name of a channel's member of "RemoteDevice".
std::string memberName(int channel)
{
    return "uuid:System_CONFIG_NETCAMERA_INFO_" + std::to_string(channel);
}

// Steps shared by both changes: the range check, the store and the table
// with enough members for the channel. False once the change is answered
// (or, for a store that cannot be read, left without a text).
bool openRemoteDevices(ConfigRequest& request, const std::string& text, int channel, uint32_t sequence,
                       const char* protocol, const char* operation, CConfigAccess& config, Json::Value& table)
{
    if (text.empty() || channel < 0 || channel >= CDVRIPMagicBox::instance()->getChannelCount()) {
        BuildDecoderModReply(request, protocol, channel, false, sequence);
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return false;
    }
    if (!config) {
        // Logged by the access.
        BuildDecoderModReply(request, protocol, channel, false, sequence);
        return false;
    }
    if (!config.read(kRemoteDevice, table)) {
        DVRIP_ERROR("%s::%s:%d Failed to get remote device config!\n", __FILE__, operation, __LINE__);
        return false;
    }
    const size_t members = table.isObject() ? table.size() : 0;
    if (members <= static_cast<size_t>(channel)) {
        DVRIP_ERROR("%s::%s:%d not enough remote device elements according to the request, chn=%d, remote device "
                    "size is:%zu\n",
                    __FILE__, operation, __LINE__, channel, members);
        return false;
    }
    return true;
}

// Stores the table; "OK" only when the store took it and no observer
// flagged the change.
void storeRemoteDevices(ConfigRequest& request, CConfigAccess& config, const Json::Value& table, int channel,
                        uint32_t sequence, const char* protocol)
{
    const bool stored = config.write(kRemoteDevice, table);
    BuildDecoderModReply(request, protocol, channel, stored && config.result() == 0, sequence);
}

// The URL of a "MainStreamUrl:"/"ExtraStreamUrl:" line: the rest of the
// line after the key, up to the first white space.
std::string urlOf(const std::string& line, const std::string& key)
{
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    size_t end = at;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(at, end - at);
}

}  // namespace

int OnQueryDecoderConfig(ConfigRequest& request)
{
    const std::string text = request.extText();
    if (text.empty()) {
        DVRIP_ERROR("%s::%s:%d strData.size() == 0\n", __FILE__, "Zolva::DVRIP::CmdsConfigUpdate::OnQueryDecoderConfig",
                    __LINE__);
        return -1;
    }
    const uint32_t sequence = sequenceOf(text);
    const int analog = analogCount();
    const int digital = digitalCount();
    DVRIP_TRACE("%s::%s:%d analogNum=%d, digitalNum=%d\n", __FILE__,
                "Zolva::DVRIP::CmdsConfigUpdate::OnQueryDecoderConfig", __LINE__, analog, digital);
    uint32_t channel = 0;
    if (contains(text, "DisTV:")) {
        GetNumberValue(text, "DisTV:", channel);
        if (channel >= static_cast<uint32_t>(tvOutputCount())) {
            DVRIP_TRACE_W(__FILE__, __LINE__);
            DVRIP_TRACE("Error Param!!! iDataChn = %u\n", channel);
            return -1;
        }
    } else if (contains(text, "DisChn:")) {
        GetNumberValue(text, "DisChn:", channel);
        if (channel >= static_cast<uint32_t>(digital)) {
            DVRIP_TRACE_W(__FILE__, __LINE__);
            DVRIP_TRACE("Error Param!!!  iDataChn = %u\n", channel);
            return -1;
        }
        channel += static_cast<uint32_t>(analog);
    } else {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return -1;
    }
    if (contains(text, kDigital))
        OnQueryDigitalChannel(request, static_cast<int>(channel), sequence);
    else if (contains(text, kRtsp))
        OnQueryRtspUrl(request, static_cast<int>(channel), sequence);
    return 0;
}

int OnQueryRtspUrl(ConfigRequest& request, int channel, uint32_t sequence)
{
    const char* operation = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryRtspUrl";
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices = logicDevices(operation, __LINE__);
    if (!devices)
        return -1;
    const Json::Value config = channelConfig(*devices.get(), channel);
    const Json::Value& protocol = Utils::jsonMember(config, "ProtocolType");
    const Json::Value& info = Utils::jsonMember(config, "DeviceInfo");
    const Json::Value& inputs = Utils::jsonMember(info, "VideoInputs");
    const Json::Value& input = Utils::jsonIndex(inputs, 0);
    const Json::Value& main = Utils::jsonMember(input, "MainStreamUrl");
    const Json::Value& extra = Utils::jsonMember(input, "ExtraStreamUrl");
    if (!protocol.isString() || protocol.asString() != "General" || !info.isObject() || !inputs.isArray() ||
        !main.isString() || !extra.isString()) {
        DVRIP_ERROR("%s::%s:%d Invalid camera config!\n", __FILE__, operation, __LINE__);
        return -1;
    }
    const std::string reply = "PacketSequence:" + std::to_string(sequence) +
                              "\r\nProtocolType:CfgRtspUrl\r\nResult:OK\r\nDisChn:" +
                              std::to_string(static_cast<uint32_t>(channel)) + "\r\nMainStreamUrl:" + main.asString() +
                              "\r\nExtraStreamUrl:" + extra.asString() + "\r\n\r\n";
    request.appendRecord(reply.data(), static_cast<uint32_t>(reply.size()));
    return 0;
}

int OnQueryDigitalChannel(ConfigRequest& request, int channel, uint32_t sequence)
{
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        logicDevices("Zolva::DVRIP::CmdsConfigUpdate::OnQueryDigitalChannel", __LINE__);
    if (!devices)
        return -1;
    const Json::Value config = channelConfig(*devices.get(), channel);
    const Json::Value& info = Utils::jsonMember(config, "DeviceInfo");
    const Json::Value& device = info.isObject() ? info : Utils::jsonNull();

    Json::Value view(Json::objectValue);
    Json::Value& reply = view["Reply"];
    reply["PacketSequence"] = Json::UInt(sequence);
    reply["ProtocolType"] = kDigital;
    reply["Result"] = "OK";
    reply["DisChn"] = intMember(config, "UniqueChannel", 0);
    reply["IP"] = Utils::jsonGetString(device, "Address");
    reply["Port"] = intMember(device, "Port", 37777);
    reply["RtspPort"] = intMember(device, "RtspPort", 554);
    reply["HttpPort"] = intMember(device, "HttpPort", 80);
    reply["DstChn"] = intMember(config, "Channel", 0);
    reply["UserName"] = Utils::jsonGetString(device, "UserName");
    reply["PassWord"] = Utils::jsonGetString(device, "Password");
    reply["DeviceName"] = Utils::jsonGetString(config, "Name");
    const std::string stream = Utils::jsonGetString(config, "VideoStream");
    reply["DstPicType"] = stream == "Main" ? "main" : stream == "Extra1" ? "second" : "";
    const Json::Value& enable = Utils::jsonMember(config, "Enable");
    reply["Enable"] = enable.isBool() && enable.asBool() ? "True" : "False";
    const std::string definition = Utils::jsonGetString(device, "Definition");
    reply["VideoIn_Type"] = definition == "Standard" ? "SD" : definition == "High" ? "HD" : "";
    if (!Utils::jsonMember(device, "Vendor").isString())
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
    reply["ManuFactory"] = Utils::jsonGetString(device, "Vendor");
    reply["DeviceType"] = Utils::jsonGetString(device, "DeviceClass") == "IPC" ? "IPC" : "";

    std::string text;
    textFromTables(kDigitalReply, view, text);
    const std::string protocol = Utils::jsonGetString(device, "ProtocolType");
    text += protocol == "Zolva3"     ? "ZolvaIII"
            : protocol == "Zolva2"   ? "ZolvaII"
            : protocol == "ZolvaJQV" ? "ZolvaJQV"
            : protocol == "Rtsp"     ? "ZolvaRtsp"
                                     : "";
    text += "\r\n";
    const Json::Value& service = Utils::jsonMember(Utils::jsonIndex(Utils::jsonMember(device, "VideoInputs"), 0),
                                                   "ServiceType");
    if (service.isString())
        text += service.asString() + "\r\n";
    text += "\r\n";
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int OnModDecoderConfig(ConfigRequest& request)
{
    const char* operation = "Zolva::DVRIP::CmdsConfigUpdate::OnModDecoderConfig";
    const std::string text = request.extText();
    if (text.empty()) {
        DVRIP_ERROR("%s::%s:%d 0 == strData.size!\n", __FILE__, operation, __LINE__);
        return -1;
    }
    const uint32_t sequence = sequenceOf(text);
    uint32_t channel = 0;
    if (contains(text, "DisTV:")) {
        GetNumberValue(text, "DisTV:", channel);
    } else if (contains(text, "DisChn:")) {
        GetNumberValue(text, "DisChn:", channel);
        // A negative digital channel would wrap onto a local channel's
        // device: it is refused as out of range.
        const int64_t digital = static_cast<int32_t>(channel);
        const int64_t total = digital + analogCount();
        channel = digital < 0 || total > INT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    } else {
        DVRIP_ERROR("%s::%s:%d Failed to find DisTV and DisChn!\n", __FILE__, operation, __LINE__);
        return -1;
    }
    if (contains(text, kRtsp) && !contains(text, kDigital))
        OnModRtspUrl(request, text, static_cast<int>(channel), sequence);
    else
        OnModDigitalChan(request, text, static_cast<int>(channel), sequence);
    return 0;
}

int OnModDigitalChan(ConfigRequest& request, const std::string& text, int channel, uint32_t sequence)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnModDigitalChan");
    Json::Value table;
    if (!openRemoteDevices(request, text, channel, sequence, kDigital, "Zolva::DVRIP::CmdsConfigUpdate::OnModDigitalChan",
                           config, table))
        return -1;
    const std::string name = memberName(channel);
    Json::Value view(Json::objectValue);
    view["Entry"] = table.isMember(name) ? table[name] : Json::Value(Json::objectValue);

    // The first two lines (protocol type and sequence) and the last two
    // items are not read.
    const std::vector<std::string> lines = splitFields(text, "\r\n", true);
    for (size_t i = 2; i + 2 < lines.size(); ++i) {
        if (textLineToTables(kDigitalChange, GetRealValue(lines[i], 0), GetRealValue(lines[i], 1), view) != 0) {
            BuildDecoderModReply(request, kDigital, channel, false, sequence);
            return 0;
        }
    }
    table[name] = view["Entry"];
    storeRemoteDevices(request, config, table, channel, sequence, kDigital);
    return 0;
}

int OnModRtspUrl(ConfigRequest& request, const std::string& text, int channel, uint32_t sequence)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnModRtspUrl");
    Json::Value table;
    if (!openRemoteDevices(request, text, channel, sequence, kRtsp, "Zolva::DVRIP::CmdsConfigUpdate::OnModRtspUrl",
                           config, table))
        return -1;
    // The channel's own member, as the digital-channel change addresses it.
    const std::string name = memberName(channel);
    Json::Value copy = table.isMember(name) ? table[name] : Json::Value();
    const Json::Value& protocol = Utils::jsonMember(copy, "ProtocolType");
    if (!protocol.isString() || protocol.asString() != "General") {
        BuildDecoderModReply(request, kRtsp, channel, true, sequence);
        return 0;
    }
    std::string mainUrl, extraUrl;
    bool mainSeen = false, extraSeen = false;
    const std::vector<std::string> lines = splitFields(text, "\r\n", true);
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string key = GetRealValue(lines[i], 0);
        if (key == "MainStreamUrl") {
            mainUrl = urlOf(lines[i], "MainStreamUrl:");
            mainSeen = true;
        } else if (key == "ExtraStreamUrl") {
            extraUrl = urlOf(lines[i], "ExtraStreamUrl:");
            extraSeen = true;
        }
    }
    std::string address;
    const bool found = mainSeen ? GetIpFromRtspUrl(address, mainUrl, 127) == 0
                                : extraSeen && GetIpFromRtspUrl(address, extraUrl, 127) == 0;
    Json::Value* main = mainSeen ? Utils::jsonPathToWrite(copy, "VideoInputs[0].MainStreamUrl") : nullptr;
    Json::Value* extra = extraSeen ? Utils::jsonPathToWrite(copy, "VideoInputs[0].ExtraStreamUrl") : nullptr;
    Json::Value* host = Utils::jsonMemberToWrite(copy, "Address");
    if (!found || (mainSeen && main == nullptr) || (extraSeen && extra == nullptr) || host == nullptr) {
        BuildDecoderModReply(request, kRtsp, channel, false, sequence);
        return 0;
    }
    if (main != nullptr)
        *main = mainUrl;
    if (extra != nullptr)
        *extra = extraUrl;
    *host = address;
    table[name] = copy;
    storeRemoteDevices(request, config, table, channel, sequence, kRtsp);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
