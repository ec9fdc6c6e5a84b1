// The TV-wall items of the 0xF4 protocol on the tables "MonitorTour" (one
// element per TV output) and "VideoOut" (one element per TV output, its
// "Margin"). The combinations of a TV output live in its "CombinationTour",
// one array per split mode; they are numbered across the modes in the byte
// order of the mode names. The tour interval is one value of the whole
// table: element 0's "Interval", which the GUI record carries too.
//
// A TV number from a request addresses an existing element or the change is
// refused: a number never grows a table.
#include "dvrip/src/config/TvWallItems.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/F4TableItem.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const NameValue kSplitModes[] = {
    {"Split1", 1},   {"Split2", 2},   {"Split4", 4},   {"Split6", 6},   {"Split8", 8},   {"Split9", 9},
    {"Split12", 12}, {"Split16", 16}, {"Split20", 20}, {"Split25", 25}, {"Split36", 36}, {"Split64", 64},
    {nullptr, 0},
};

constexpr size_t kTextArea = 1024;
constexpr size_t kScoutArea = 4096;
constexpr size_t kTVEnableLimit = 8;

const char* const kRemoteConfig = "remote device config!";

// The margins of one TV output, its element of "VideoOut" beside "TVNo". A
// change reads all four sides, 0 for a side it does not carry.
const TableSpec kMarginTables[] = {{"TVNo"}, {"VideoOut"}};

constexpr TextField side(const char* path, const char* key)
{
    return {.path = path, .format = TextFormat::integer, .parse = TextParse::atoiInteger,
            .absent = TextAbsent::asEmpty, .label = key};
}

const TextField kMarginFields[] = {
    f4Echo("TVNo"),
    side("VideoOut.Margin[0]", "Left"),
    side("VideoOut.Margin[1]", "Top"),
    side("VideoOut.Margin[2]", "Right"),
    side("VideoOut.Margin[3]", "Bottom"),
};

int windowsOf(const std::string& mode)
{
    const int i = NameValueIndexByName(kSplitModes, mode.c_str());
    return i < 0 ? 0 : kSplitModes[i].value;
}

// The split modes of a TV output's "CombinationTour" in identifier order.
std::vector<std::string> modesOf(const Json::Value& tour)
{
    std::vector<std::string> modes;
    if (tour.isObject())
        modes = tour.getMemberNames();
    std::sort(modes.begin(), modes.end());
    return modes;
}

struct Combination {
    std::string mode;
    Json::ArrayIndex index = 0;
};

// Where the combination `id` of a TV output is; false when it has none.
bool locate(const Json::Value& tour, int64_t id, Combination& found)
{
    if (id < 0)
        return false;
    int64_t total = 0;
    for (const std::string& mode : modesOf(tour)) {
        const Json::ArrayIndex size = elementCount(tour[mode]);
        if (id < total + size) {
            found = {mode, static_cast<Json::ArrayIndex>(id - total)};
            return true;
        }
        total += size;
    }
    return false;
}

// Every combination of a TV output in identifier order.
std::vector<const Json::Value*> combinationsOf(const Json::Value& tour)
{
    std::vector<const Json::Value*> all;
    for (const std::string& mode : modesOf(tour)) {
        const Json::Value& list = tour[mode];
        for (Json::ArrayIndex i = 0; i < elementCount(list); ++i)
            all.push_back(&list[i]);
    }
    return all;
}

const Json::Value& tourOf(const Json::Value& monitorTour, unsigned tv)
{
    return Utils::jsonMember(Utils::jsonIndex(monitorTour, tv), "CombinationTour");
}

// The writable "CombinationTour" of an existing TV element; null when the TV
// output has no element or holds another kind.
Json::Value* writableTour(Json::Value& monitorTour, unsigned tv)
{
    Json::Value* output = existingElement(monitorTour, tv);
    return output == nullptr ? nullptr : Utils::jsonMemberToWrite(*output, "CombinationTour");
}

// Each item reads one table, and logs a refusal so.
F4TableItem wallItem(const F4Request& request, const char* item, const char* table = "MonitorTour")
{
    return F4TableItem(request.whole, item, table, kRemoteConfig);
}

std::string tvLine(const char* key, unsigned value)
{
    return std::string(key) + ":" + std::to_string(value) + "\r\n";
}

const char* truth(bool on)
{
    return on ? "True" : "False";
}

}  // namespace

const TextSpec kTVAdjustText{"TVAdjustConfig", kMarginTables, kMarginFields, TextLayout::keyedLines};

int onQueryNVDTVCmb(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnQueryNVDTVCmb");
    unsigned tv = 0;
    unsigned id = 0;
    if (!item.lines().index("TV", tv) || !item.lines().index("CombinID", id) || !item.read())
        return 1;
    const Json::Value& tour = tourOf(item.table(), tv);
    Combination at;
    if (!locate(tour, id, at))
        return 1;
    const int windows = windowsOf(at.mode);
    const Json::Value& channels = Utils::jsonMember(tour[at.mode][at.index], "Combination");
    std::string text = tvLine("TV", tv) + tvLine("CombinID", id) + "DisMode:" + std::to_string(windows) + "\r\n";
    for (int i = 0; i < windows; ++i)
        text += "DisChn:" + std::to_string(Utils::jsonToInt(Utils::jsonIndex(channels, i))) + "\r\n";
    cutToArea(text, kTextArea);
    request.itemText = text;
    return 0;
}

int onSetNVDTVCmb(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnSetNVDTVCmb");
    unsigned tv = 0;
    unsigned id = 0;
    if (!item.read() || !item.lines().index("TV", tv) || !item.lines().index("CombinID", id))
        return 1;
    Json::Value* tour = writableTour(item.table(), tv);
    Combination at;
    if (tour == nullptr || !locate(*tour, id, at) || windowsOf(at.mode) != item.lines().number("DisMode"))
        return 1;
    Json::Value* channels = Utils::jsonMemberToWrite((*tour)[at.mode][at.index], "Combination");
    if (channels == nullptr || !Utils::jsonIsArrayOrNull(*channels))
        return 1;
    const std::vector<std::string>& given = item.lines().list("DisChn");
    for (size_t i = 0; i < given.size(); ++i)
        *Utils::jsonIndexToWrite(*channels, static_cast<int64_t>(i)) = std::atoi(given[i].c_str());
    item.write();
    request.itemText = tvLine("TV", tv) + tvLine("CombinID", id);
    return 0;
}

int onAddObjectTVCombin(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnAddObject_TVCombin");
    unsigned tv = 0;
    if (!item.read() || !item.lines().index("TV", tv))
        return 1;
    const int mode = NameValueIndexByValue(kSplitModes, item.lines().number("DisMode"));
    if (mode < 0)
        return 1;
    Json::Value* tour = writableTour(item.table(), tv);
    Json::Value* list = tour == nullptr ? nullptr : Utils::jsonMemberToWrite(*tour, kSplitModes[mode].name);
    if (list == nullptr || !Utils::jsonIsArrayOrNull(*list))
        return 1;
    Json::Value combination(Json::objectValue);
    combination["Enable"] = false;
    combination["Combination"] = Json::Value(Json::arrayValue);
    for (const std::string& channel : item.lines().list("DisChn"))
        combination["Combination"].append(std::atoi(channel.c_str()));
    list->append(combination);
    int64_t id = 0;
    for (const std::string& name : modesOf(*tour)) {
        if (name == kSplitModes[mode].name)
            break;
        id += elementCount((*tour)[name]);
    }
    id += list->size() - 1;
    item.write();
    request.itemText = tvLine("TV", tv) + tvLine("CombinID", static_cast<unsigned>(id));
    return 0;
}

int onDeleteObjectTVCombin(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnDeleteObject_TVCombin");
    unsigned tv = 0;
    unsigned id = 0;
    if (!item.lines().index("TV", tv) || !item.lines().index("CombinID", id) || !item.read())
        return 1;
    Json::Value* tour = writableTour(item.table(), tv);
    Combination at;
    if (tour == nullptr || !locate(*tour, id, at))
        return 1;
    Json::Value& list = (*tour)[at.mode];
    Json::Value kept(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (i != at.index)
            kept.append(list[i]);
    }
    list = kept;
    item.write();
    request.itemText = tvLine("TV", tv) + tvLine("CombinID", id);
    return 0;
}

int onQueryTVScoutCfg(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnQuery_TVSoutCfg");
    unsigned tv = 0;
    if (!item.lines().index("TV", tv) || !item.read())
        return 1;
    const Json::Value& first = Utils::jsonIndex(item.table(), 0);
    const int interval = Utils::jsonHasMember(first, "Interval") ? Utils::jsonToInt(first["Interval"]) : -1;
    std::string text = tvLine("TV", tv) + "Interval:" + std::to_string(interval) + "\r\n";
    const std::vector<const Json::Value*> combinations = combinationsOf(tourOf(item.table(), tv));
    for (size_t id = 0; id < combinations.size(); ++id)
        text += "ComBinID:" + std::to_string(id) + "\r\n";
    for (const Json::Value* c : combinations)
        text += std::string("CombinState:") + truth(Utils::jsonToBool(Utils::jsonMember(*c, "Enable"))) + "\r\n";
    cutToArea(text, kScoutArea);
    request.itemText = text;
    return 0;
}

int onModTVScoutCfg(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnMod_TVSoutCfg");
    unsigned tv = 0;
    if (!item.read() || !item.lines().index("TV", tv))
        return 1;
    Json::Value& table = item.table();
    Json::Value* tour = writableTour(table, tv);
    // The TV element exists, so element 0 does too.
    Json::Value* interval = tour == nullptr ? nullptr : Utils::jsonMemberToWrite(table[0], "Interval");
    if (interval == nullptr)
        return 1;
    *interval = item.lines().number("Interval");
    const std::vector<std::string>& ids = item.lines().list("ComBinID");
    const std::vector<std::string>& states = item.lines().list("CombinState");
    for (size_t k = 0; k < ids.size() && k < states.size(); ++k) {
        Combination at;
        if (!locate(*tour, std::atoi(ids[k].c_str()), at))
            continue;
        Json::Value* enable = Utils::jsonMemberToWrite((*tour)[at.mode][at.index], "Enable");
        if (enable == nullptr)
            return 1;
        *enable = states[k] == "True";
    }
    item.write();
    request.itemText = tvLine("TV", tv);
    return 0;
}

int onQueryTVConfig(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnQueryTVConfig");
    if (!item.read())
        return 1;
    const Json::Value& table = item.table();
    const Json::ArrayIndex count = elementCount(table);
    std::string text = "TvNum:" + std::to_string(count) + "\r\n";
    for (Json::ArrayIndex i = 0; i < count; ++i)
        text += std::string("TVEnable:") + truth(Utils::jsonToBool(Utils::jsonMember(table[i], "Enable"))) + "\r\n";
    text += "TvSplitMode:1\r\nTvSplitMode:4\r\nTvSplitMode:9\r\nTvSplitMode:16\r\n";
    cutToArea(text, kTextArea);
    request.itemText = text;
    return 0;
}

int onSetTVConfig(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnSet_TVConfig");
    if (!item.read())
        return 1;
    const std::vector<std::string>& flags = item.lines().list("TVEnable");
    for (size_t i = 0; i < flags.size() && i < kTVEnableLimit; ++i) {
        Json::Value* tv = Utils::jsonIndexToWrite(item.table(), static_cast<int64_t>(i));
        Json::Value* enable = tv == nullptr ? nullptr : Utils::jsonMemberToWrite(*tv, "Enable");
        if (enable == nullptr)
            return 1;
        *enable = flags[i] == "True";
    }
    item.write();
    return 0;
}

int onQueryTVAdjustConfig(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnQueryTVAdjustConfig", "VideoOut");
    unsigned tv = 0;
    if (!item.lines().index("TVNo", tv) || !item.read())
        return 1;
    Json::Value tables(Json::objectValue);
    tables["TVNo"] = tv;
    tables["VideoOut"] = Utils::jsonIndex(item.table(), tv);
    request.itemText = linesOf(kTVAdjustText, tables);
    return 0;
}

int onSetTVAdjustConfig(F4Request& request)
{
    F4TableItem item = wallItem(request, "OnSetTVAdjustConfig", "VideoOut");
    unsigned tv = 0;
    if (!item.lines().index("TVNo", tv) || !item.read())
        return 1;
    Json::Value* output = existingElement(item.table(), tv);
    Json::Value* margin = output == nullptr ? nullptr : Utils::jsonMemberToWrite(*output, "Margin");
    if (margin == nullptr)
        return 1;
    // The four sides replace whatever the margin held.
    Json::Value tables(Json::objectValue);
    tables["VideoOut"]["Margin"] = Json::Value(Json::arrayValue);
    textToTables(kTVAdjustText, request.whole, tables);
    *margin = tables["VideoOut"]["Margin"];
    item.write();
    request.itemText = tvLine("TVNo", tv);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
