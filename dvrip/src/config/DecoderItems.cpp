// The decoder items of the 0xF4 protocol. Each reads its keys from the
// request's lines, reads one table of the store or asks a decoder component,
// and answers an item text; a failure answers 1 with no text. A change
// writes its whole table back (acknowledged by the store, not kept).
#include "dvrip/src/config/DecoderItems.h"

#include <cstdlib>
#include <iterator>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DecodeComponents.h"
#include "dvrip/src/config/F4TableItem.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// The decoding channel of the lines; false for a negative one.
bool channelOf(const F4ParameterLines& lines, unsigned& channel)
{
    return lines.index("DisChn", channel);
}

// An item on one table: its channel checked before the table is read.
bool openChannelItem(F4TableItem& item, unsigned& channel)
{
    return channelOf(item.lines(), channel) && item.read();
}

std::string channelLine(unsigned channel)
{
    return "DisChn:" + std::to_string(channel) + "\r\n";
}

// A decode-tour input, as the table "Tour" holds it beside "DisChn".
const TableSpec kTourTables[] = {{"DisChn"}, {"Input"}};

constexpr TextField tourText(const char* path, const char* key, uint32_t options = 0)
{
    return {.path = path, .format = TextFormat::text, .parse = TextParse::text, .label = key, .options = options};
}
constexpr TextField tourNumber(const char* path, const char* key)
{
    return {.path = path, .format = TextFormat::integer, .parse = TextParse::integer, .label = key};
}

// Also the keys of a tour change (all but DisChn), each a list whose n-th
// value belongs to input n.
const TextField kTourFields[] = {
    {.path = "DisChn", .format = TextFormat::unsignedInteger, .parse = TextParse::ignore, .label = "DisChn"},
    tourText("Input.DeviceInfo.Address", "IP"),
    tourNumber("Input.DeviceInfo.Port", "Port"),
    tourText("Input.DeviceInfo.UserName", "UserName"),
    tourText("Input.DeviceInfo.Password", "PassWord", fieldSecret),
    tourNumber("Input.Channel", "DstChn"),
    tourNumber("Input.Interval", "Interval"),
    tourNumber("Input.DeviceInfo.HttpPort", "HttpPort"),
    tourNumber("Input.DeviceInfo.RtspPort", "RtspPort"),
    tourText("Input.DeviceInfo.Vendor", "ManuFactory"),
    tourText("Input.Stream", "DstPicType"),
    tourText("Input.DeviceInfo.VideoInputs[0].ServiceType", "ServiceType"),
};

const TextSpec kTourBlock{"DecodeTourConfig", kTourTables, kTourFields, TextLayout::lines};

// The decoding state of a channel: its entry of the decode manager's list.
bool reportedState(TextContext& context)
{
    static const struct {
        const char* state;
        const char* reported;
    } kStates[] = {{"Play", "PlayBack"}, {"Monitor", "Monitor"}, {"Idle", "Stopping"}, {"Tour", "DecodeTour"}};
    const std::string state = Utils::jsonToText(Utils::jsonPath(context.tables, context.path));
    for (const auto& s : kStates) {
        if (state == s.state)
            context.value = s.reported;
    }
    return true;
}

const TableSpec kStateTables[] = {{"DisChn"}, {"Info"}};
const TextField kStateFields[] = {
    {.path = "DisChn", .format = TextFormat::unsignedInteger, .label = "DisChn"},
    {.path = "Info.Netflow", .format = TextFormat::integer, .label = "Data.Traffic"},
    {.path = "Info.Resolution", .format = TextFormat::text, .label = "Data.Resolution"},
    {.path = "Info.Frame", .format = TextFormat::integer, .label = "Data.Frame"},
    {.path = "Info.Bitrate", .format = TextFormat::integer, .label = "Decode.Traffic"},
    {.path = "Info.State", .format = TextFormat::hook, .label = "ChnState", .hook = &reportedState},
    {.format = TextFormat::empty, .label = "DstIP"},
    {.format = TextFormat::integer, .label = "DstChn"},
};
const TextSpec kStateText{"DecChannelState", kStateTables, kStateFields, TextLayout::lines};

const TableSpec kPolicyTables[] = {{"DisChn"}, {"DecodeBufferPolicy"}, {"Channel"}};
const TextField kPolicyFields[] = {
    {.path = "DisChn", .format = TextFormat::unsignedInteger, .label = "DisChn"},
    {.path = "DecodeBufferPolicy.MinBufferTimes", .format = TextFormat::integer, .label = "MinTime"},
    {.path = "DecodeBufferPolicy.MaxBufferTimes", .format = TextFormat::integer, .label = "MaxTime"},
    {.path = "Channel.BufferTime", .format = TextFormat::integer, .label = "BufTime"},
};
const TextSpec kPolicyText{"DecoderPolicy", kPolicyTables, kPolicyFields, TextLayout::lines};

// "True" or "False" by the JSON truth of the member.
bool trueOrFalse(TextContext& context)
{
    context.value = Utils::jsonToBool(Utils::jsonPath(context.tables, context.path)) ? "True" : "False";
    return true;
}

const TableSpec kTipTables[] = {{"DisChn"}, {"VideoWidget"}};
const TextField kTipFields[] = {
    {.path = "DisChn", .format = TextFormat::unsignedInteger, .label = "DisChn"},
    {.path = "VideoWidget.TipLayout.PreviewBlend", .format = TextFormat::hook, .label = "LayoutEnable",
     .hook = &trueOrFalse},
};
const TextSpec kTipText{"TipLayout", kTipTables, kTipFields, TextLayout::lines};

Json::Value channelTables(unsigned channel)
{
    Json::Value tables(Json::objectValue);
    tables["DisChn"] = channel;
    return tables;
}

constexpr size_t kCapabilityArea = 512;
constexpr size_t kTourArea = 8192;

// The tour group of a channel, which must be below the table's member
// count (a member of another name counts); null when it is not.
const Json::Value* tourGroup(const Json::Value& table, unsigned channel)
{
    if (!table.isObject() || channel >= table.size())
        return nullptr;
    return &Utils::jsonMember(table, std::to_string(channel));
}

// The same to change; a missing member is made.
Json::Value* writableTourGroup(Json::Value& table, unsigned channel)
{
    if (tourGroup(table, channel) == nullptr)
        return nullptr;
    return Utils::jsonMemberToWrite(table, std::to_string(channel));
}

const NameValue kTourActions[] = {{"Start", 0}, {"Pause", 1}, {"Resume", 2}, {"Stop", 3}, {nullptr, 0}};

}  // namespace

int onQueryDecodeCfg(F4Request& request)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        DVRIP_ERROR("%s::%s:%d Failed to get magicbox component!\n", __FILE__,
                    f4ItemName("OnQueryDecodeCfg").c_str(), __LINE__);
        return 1;
    }
    Json::Value channels;
    box->getProductDefinition("MaxRemoteInputChannels", channels);
    std::string deviceClass;
    box->getDeviceClass(deviceClass);
    if (channels.type() != Json::intValue && channels.type() != Json::uintValue) {
        DVRIP_ERROR("%s::%s:%d cfg is not int!\n", __FILE__, f4ItemName("OnQueryDecodeCfg").c_str(), __LINE__);
        return 1;
    }
    std::string text = "nChannelNum:" +
                       (channels.type() == Json::intValue ? std::to_string(channels.asLargestInt())
                                                          : std::to_string(channels.asLargestUInt())) +
                       "\r\nHDAbility:0\r\nRemotePTZControl:True\r\n";
    if (deviceClass == "NVD")
        text += "TVAdjust:True\r\nTVTipDisplay:True\r\nDecodeTour:True\r\nTourMaxChn:32\r\n";
    text += "FaultCode:OK\r\n";
    cutToArea(text, kCapabilityArea);
    request.itemText = text;
    return 0;
}

int onQueryDecChannelState(F4Request& request)
{
    const F4ParameterLines lines(request.whole);
    unsigned channel = 0;
    if (!channelOf(lines, channel))
        return 1;
    const std::string op = f4ItemName("OnQueryDecChannelState");
    Component::TComPtr<Display::IDecodeManager> manager = Component::getLocalInstance<Display::IDecodeManager>();
    if (!manager) {
        DVRIP_ERROR("%s::%s:%d Failed to get decodeManager component!\n", __FILE__, op.c_str(), __LINE__);
        return 1;
    }
    Json::Value info;
    if (!manager->getVideoInfo(info)) {
        DVRIP_ERROR("%s::%s:%d Failed to getVideoInfo\n", __FILE__, op.c_str(), __LINE__);
        return 1;
    }
    const Json::Value* state = existingElement(info, channel);
    if (state == nullptr)
        return 1;
    Json::Value tables = channelTables(channel);
    tables["Info"] = *state;
    request.itemText = linesOf(kStateText, tables);
    return 0;
}

int onQueryDecoderPolicy(F4Request& request)
{
    F4TableItem item(request.whole, "OnQueryDecoderPolicy", "DecodeBufferPolicy", "DecodeBufferPolicy config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    const Json::Value* element = existingElement(Utils::jsonMember(item.table(), "Channels"), channel);
    if (element == nullptr)
        return 1;
    Json::Value tables = channelTables(channel);
    tables["DecodeBufferPolicy"] = item.table();
    tables["Channel"] = *element;
    request.itemText = linesOf(kPolicyText, tables);
    return 0;
}

int onSetDecoderPolicy(F4Request& request)
{
    F4TableItem item(request.whole, "OnSetDecoderPolicy", "DecodeBufferPolicy", "DecodeBufferPolicy config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    Json::Value* channels = Utils::jsonMemberToWrite(item.table(), "Channels");
    Json::Value* element = channels == nullptr ? nullptr : existingElement(*channels, channel);
    Json::Value* time = element == nullptr ? nullptr : Utils::jsonMemberToWrite(*element, "BufferTime");
    if (time == nullptr)
        return 1;
    *time = item.lines().number("BufTime");
    item.write();
    request.itemText = channelLine(channel);
    return 0;
}

int onSetDecodeControl(F4Request& request)
{
    const F4ParameterLines lines(request.whole);
    unsigned channel = 0;
    if (!channelOf(lines, channel))
        return 1;
    Component::TComPtr<Display::IVideoGroup> group = Component::getLocalInstance<Display::IVideoGroup>();
    if (!group) {
        DVRIP_ERROR("%s::%s:%d Failed to create videoGroup component!\n", __FILE__,
                    f4ItemName("OnSetDecodeControl").c_str(), __LINE__);
        return 1;
    }
    const int action = NameValueIndexByName(kTourActions, lines.text("Action").c_str());
    if (lines.text("OperateType") == "Tour" && action >= 0)
        group->controlTour(std::to_string(channel), kTourActions[action].value);
    request.itemText = channelLine(channel);
    return 0;
}

int onQueryDecodeTourConfig(F4Request& request)
{
    F4TableItem item(request.whole, "OnQueryDecodeTourConfig", "VideoInputGroup", "VideoInputGroup config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    const Json::Value* group = tourGroup(item.table(), channel);
    if (group == nullptr)
        return 1;
    const Json::Value& inputs = Utils::jsonMember(*group, "Inputs");
    std::string text;
    Json::Value tables = channelTables(channel);
    for (Json::ArrayIndex i = 0; i < elementCount(inputs); ++i) {
        tables["Input"] = inputs[i];
        text += linesOf(kTourBlock, tables);
    }
    cutToArea(text, kTourArea);
    request.itemText = text;
    return 0;
}

int onSetDecodeTourConfig(F4Request& request)
{
    F4TableItem item(request.whole, "OnSetDecodeTourConfig", "VideoInputGroup", "VideoInputGroup config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    Json::Value* group = writableTourGroup(item.table(), channel);
    Json::Value* inputs = group == nullptr ? nullptr : Utils::jsonMemberToWrite(*group, "Inputs");
    if (inputs == nullptr || !Utils::jsonIsArrayOrNull(*inputs))
        return 1;
    for (const TextField& f : kTourFields) {
        if (f.parse == TextParse::ignore)
            continue;
        const std::string member = std::string(f.path).substr(sizeof "Input." - 1);
        const std::vector<std::string>& values = item.lines().list(f.label);
        for (size_t i = 0; i < values.size(); ++i) {
            // The mask shown for a stored password keeps that password.
            if ((f.options & fieldSecret) && values[i] == Utils::kSecretMask)
                continue;
            Json::Value* input = Utils::jsonIndexToWrite(*inputs, static_cast<int64_t>(i));
            Json::Value* target = input == nullptr ? nullptr : Utils::jsonPathToWrite(*input, member);
            // A stored input of another kind is not overwritten.
            if (target == nullptr)
                return 1;
            *target = f.parse == TextParse::integer ? Json::Value(std::atoi(values[i].c_str())) : Json::Value(values[i]);
        }
    }
    item.write();
    request.itemText = channelLine(channel);
    return 0;
}

int onQueryTipLayout(F4Request& request)
{
    F4TableItem item(request.whole, "OnQueryTipLayout", "VideoWidget", "VideoWidget config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    const Json::Value* widget = existingElement(item.table(), channel);
    if (widget == nullptr)
        return 1;
    Json::Value tables = channelTables(channel);
    tables["VideoWidget"] = *widget;
    request.itemText = linesOf(kTipText, tables);
    return 0;
}

int onSetTipLayout(F4Request& request)
{
    F4TableItem item(request.whole, "OnSetTipLayout", "VideoWidget", "VideoWidget config");
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    Json::Value* widget = existingElement(item.table(), channel);
    Json::Value* blend = widget == nullptr ? nullptr : Utils::jsonPathToWrite(*widget, "TipLayout.PreviewBlend");
    if (blend == nullptr)
        return 1;
    *blend = item.lines().text("LayoutEnable") == "True";
    item.write();
    request.itemText = channelLine(channel);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
