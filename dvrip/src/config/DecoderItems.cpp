// The decoder items of the 0xF4 protocol. Each reads its keys from the
// request's lines, reads one table of the store or asks a decoder component,
// and answers an item text; a failure answers 1 with no text. A change
// writes its whole table back (acknowledged by the store, not kept).
#include "dvrip/src/config/DecoderItems.h"

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DecodeComponents.h"
#include "dvrip/src/config/F4TableItem.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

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

// A decode-tour input beside the channel it belongs to.
const TableSpec kTourTables[] = {{"DisChn"}, {"Input"}};

constexpr TextField tourText(const char* path, const char* key, uint32_t options = 0)
{
    return {.path = path, .format = TextFormat::text, .parse = TextParse::text, .label = key, .options = options};
}
constexpr TextField tourNumber(const char* path, const char* key)
{
    return {.path = path, .format = TextFormat::integer, .parse = TextParse::atoiInteger, .label = key};
}

// Also the keys of a tour change (all but DisChn), each a list whose n-th
// value belongs to input n.
const TextField kTourFields[] = {
    f4Echo("DisChn"),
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

// A line that a query shows and no change reads.
constexpr TextField shown(const char* path, TextFormat format, const char* key, TextHook hook = nullptr)
{
    return {.path = path, .format = format, .parse = TextParse::ignore, .label = key, .hook = hook};
}

const TableSpec kStateTables[] = {{"DisChn"}, {"Info"}};
const TextField kStateFields[] = {
    f4Echo("DisChn"),
    shown("Info.Netflow", TextFormat::integer, "Data.Traffic"),
    shown("Info.Resolution", TextFormat::text, "Data.Resolution"),
    shown("Info.Frame", TextFormat::integer, "Data.Frame"),
    shown("Info.Bitrate", TextFormat::integer, "Decode.Traffic"),
    shown("Info.State", TextFormat::hook, "ChnState", &reportedState),
    shown(nullptr, TextFormat::empty, "DstIP"),
    shown(nullptr, TextFormat::integer, "DstChn"),
};

// A change reads the buffer time only, 0 when it has none.
const TableSpec kPolicyTables[] = {{"DisChn"}, {"DecodeBufferPolicy"}, {"Channel"}};
const TextField kPolicyFields[] = {
    f4Echo("DisChn"),
    shown("DecodeBufferPolicy.MinBufferTimes", TextFormat::integer, "MinTime"),
    shown("DecodeBufferPolicy.MaxBufferTimes", TextFormat::integer, "MaxTime"),
    {.path = "Channel.BufferTime", .format = TextFormat::integer, .parse = TextParse::atoiInteger,
     .absent = TextAbsent::asEmpty, .label = "BufTime"},
};

// "True" or "False" by the JSON truth of the member.
bool trueOrFalse(TextContext& context)
{
    context.value = Utils::jsonToBool(Utils::jsonPath(context.tables, context.path)) ? "True" : "False";
    return true;
}

// A change sets the blend only for "True", and clears it without the line.
const TableSpec kTipTables[] = {{"DisChn"}, {"VideoWidget"}};
const TextField kTipFields[] = {
    f4Echo("DisChn"),
    {.path = "VideoWidget.TipLayout.PreviewBlend", .format = TextFormat::hook, .parse = TextParse::boolIf,
     .absent = TextAbsent::asEmpty, .label = "LayoutEnable", .word = "True", .hook = &trueOrFalse},
};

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

const TextSpec kDecodeTourText{"DecodeTourConfig", kTourTables, kTourFields, TextLayout::keyedLines};
const TextSpec kDecChannelStateText{"DecChannelState", kStateTables, kStateFields, TextLayout::keyedLines};
const TextSpec kDecoderPolicyText{"DecoderPolicy", kPolicyTables, kPolicyFields, TextLayout::keyedLines};
const TextSpec kTipLayoutText{"TipLayout", kTipTables, kTipFields, TextLayout::keyedLines};

namespace {

// An item on one element per channel of a table: its text shows the
// element (and the table, by its own name), and its change converts into
// the element and writes the table back.
struct ChannelElement {
    const char* table;
    const char* failure;  // logged when the table cannot be read
    const char* list;     // the table's member that holds the elements; null: the table
    const char* name;     // the element's name in the text's tables
    const TextSpec& text;
};

const ChannelElement kPolicy{"DecodeBufferPolicy", "DecodeBufferPolicy config", "Channels", "Channel",
                             kDecoderPolicyText};
const ChannelElement kTipLayout{"VideoWidget", "VideoWidget config", nullptr, "VideoWidget", kTipLayoutText};

int queryChannelElement(F4Request& request, const char* handler, const ChannelElement& e)
{
    F4TableItem item(request.whole, handler, e.table, e.failure);
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    const Json::Value& list = e.list ? Utils::jsonMember(item.table(), e.list) : item.table();
    const Json::Value* element = existingElement(list, channel);
    if (element == nullptr)
        return 1;
    Json::Value tables = channelTables(channel);
    tables[e.table] = item.table();
    tables[e.name] = *element;
    request.itemText = linesOf(e.text, tables);
    return 0;
}

int changeChannelElement(F4Request& request, const char* handler, const ChannelElement& e)
{
    F4TableItem item(request.whole, handler, e.table, e.failure);
    unsigned channel = 0;
    if (!openChannelItem(item, channel))
        return 1;
    Json::Value* list = e.list ? Utils::jsonMemberToWrite(item.table(), e.list) : &item.table();
    Json::Value* element = list == nullptr ? nullptr : existingElement(*list, channel);
    if (element == nullptr)
        return 1;
    Json::Value tables = channelTables(channel);
    tables[e.name] = *element;
    // An element of another kind on the way is not replaced.
    if (textToTables(e.text, request.whole, tables) != 0)
        return 1;
    *element = tables[e.name];
    item.write();
    request.itemText = channelLine(channel);
    return 0;
}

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
    request.itemText = linesOf(kDecChannelStateText, tables);
    return 0;
}

int onQueryDecoderPolicy(F4Request& request)
{
    return queryChannelElement(request, "OnQueryDecoderPolicy", kPolicy);
}

int onSetDecoderPolicy(F4Request& request)
{
    return changeChannelElement(request, "OnSetDecoderPolicy", kPolicy);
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
        text += linesOf(kDecodeTourText, tables);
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
        const std::vector<std::string>& values = item.lines().list(f.label);
        for (size_t i = 0; i < values.size(); ++i) {
            const Json::ArrayIndex n = static_cast<Json::ArrayIndex>(i);
            Json::Value tables = channelTables(channel);
            tables["Input"] = Utils::jsonIndex(*inputs, n);
            // A stored input of another kind is not overwritten.
            if (textLineToTables(kDecodeTourText, f.label, values[i], tables) != 0)
                return 1;
            // A value that changes nothing (the mask of a stored password)
            // makes no input.
            if (tables["Input"] == Utils::jsonIndex(*inputs, n))
                continue;
            Json::Value* input = Utils::jsonIndexToWrite(*inputs, n);
            if (input == nullptr)
                return 1;
            *input = tables["Input"];
        }
    }
    item.write();
    request.itemText = channelLine(channel);
    return 0;
}

int onQueryTipLayout(F4Request& request)
{
    return queryChannelElement(request, "OnQueryTipLayout", kTipLayout);
}

int onSetTipLayout(F4Request& request)
{
    return changeChannelElement(request, "OnSetTipLayout", kTipLayout);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
