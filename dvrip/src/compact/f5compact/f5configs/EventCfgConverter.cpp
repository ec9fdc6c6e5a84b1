#include "dvrip/src/compact/f5compact/f5configs/EventCfgConverter.h"

#include <cstdint>
#include <cstring>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using Utils::jsonIndex;
using Utils::jsonMember;

// The motion grid of a device whose detection capabilities say nothing.
constexpr int kDefaultMotionColumns = 22;
constexpr int kMaxMotionColumns = 32;

enum class HandlerKind {
    copy,         // the value as it is, both ways
    flag,         // F5 integer 0/1 <-> stored boolean
    channelList,  // F5 [{"En"}] per channel <-> stored channel numbers
    outputList,   // the same per alarm output
};

struct HandlerRow {
    const char* f5;
    const char* stored;
    HandlerKind kind;
};

const HandlerRow kHandlerRows[] = {
    {"TimeSection", "TimeSection", HandlerKind::copy},
    {"RecordEn", "RecordEnable", HandlerKind::flag},
    {"RecordLatch", "RecordLatch", HandlerKind::copy},
    {"Record", "RecordChannels", HandlerKind::channelList},
    {"AlarmOutEn", "AlarmOutEnable", HandlerKind::flag},
    {"AlarmOutLatch", "AlarmOutLatch", HandlerKind::copy},
    {"AlarmOut", "AlarmOutChannels", HandlerKind::outputList},
    {"PtzLinkEn", "PtzLinkEnable", HandlerKind::flag},
    {"SnapshotEn", "SnapshotEnable", HandlerKind::flag},
    {"SnapshotPeriod", "SnapshotPeriod", HandlerKind::copy},
    {"SnapshotTimes", "SnapshotTimes", HandlerKind::copy},
    {"Snapshot", "SnapshotChannels", HandlerKind::channelList},
    {"TipEn", "TipEnable", HandlerKind::flag},
    {"MailEn", "MailEnable", HandlerKind::flag},
    {"MessageToNetEn", "MessageEnable", HandlerKind::flag},
    {"BeepEn", "BeepEnable", HandlerKind::flag},
    {"VoiceEn", "VoiceEnable", HandlerKind::flag},
    {"LogEn", "LogEnable", HandlerKind::flag},
    {"MMSEn", "MMSEnable", HandlerKind::flag},
    {"EventLatch", "Dejitter", HandlerKind::copy},
    {"Delay", "Delay", HandlerKind::copy},
    {"OnVideoMessageEn", "VideoTitleEnable", HandlerKind::flag},
};

// "MonitorTour"[0] is the tour, [1] the matrix output.
struct TourRow {
    const char* f5Enable;
    const char* f5List;
};
const TourRow kTourRows[] = {{"TourEn", "Tour"}, {"MatrixEn", "Matrix"}};

// The event tables and the members of their entries besides "Enable" and
// "EventHandler" that pass unchanged.
struct EventRow {
    const char* name;
    const char* copied[2];
};
const EventRow kEventRows[] = {
    {"Alarm", {"Name", "SensorType"}},
    {"NetAlarm", {"Name", "SensorType"}},
    {"LossDetect", {nullptr, nullptr}},
    {"BlindDetect", {"Level", nullptr}},
    {"MotionDetect", {"Level", nullptr}},
    {"StorageLowSpace", {"LowerLimit", nullptr}},
    {"NetAbort", {nullptr, nullptr}},
    {"IPConflict", {nullptr, nullptr}},
    {"StorageNotExist", {nullptr, nullptr}},
    {"StorageFailure", {nullptr, nullptr}},
};

const EventRow* findEvent(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const EventRow& row : kEventRows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

bool isMotion(const char* name)
{
    return name != nullptr && std::strcmp(name, "MotionDetect") == 0;
}

// One row of the motion grid as 32 column bits.
uint32_t rowMask(const Json::Value& row)
{
    return static_cast<uint32_t>(Utils::jsonToInt64(row));
}

bool isIntegral(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue || v.type() == Json::booleanValue;
}

// Stored channel numbers -> one {"En"} per channel below count. Numbers
// outside 0..count-1 are ignored; without channels there is no list.
void listToF5(Json::Value& f5, const char* key, const Json::Value& stored, int count)
{
    if (count <= 0)
        return;
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        list[i]["En"] = 0;
    if (stored.isArray()) {
        for (const Json::Value& v : stored) {
            int64_t n = Utils::jsonToInt64(v);
            if (n >= 0 && n < count)
                list[static_cast<Json::ArrayIndex>(n)]["En"] = 1;
        }
    }
    f5[key] = list;
}

// F5 per-channel list -> the indexes whose "En" reads true, ascending.
Json::Value listToStored(const Json::Value& f5List)
{
    Json::Value list(Json::arrayValue);
    if (f5List.isArray()) {
        for (Json::ArrayIndex i = 0; i < f5List.size(); ++i) {
            if (Utils::jsonToBool(jsonMember(f5List[i], "En")))
                list.append(Json::Value(static_cast<Json::UInt>(i)));
        }
    }
    return list;
}

}  // namespace

std::string CEventCfgConverter::getDetectVersion() const
{
    if (Utils::jsonIsObjectOrNull(m_caps) && Utils::jsonHasMember(m_caps, "DetectVersion")) {
        const Json::Value& versions = jsonMember(m_caps, "DetectVersion");
        if (versions.isArray()) {
            for (const Json::Value& v : versions) {
                if (Utils::jsonToString(v) == "V3.0")
                    return "V3.0";
            }
        }
    }
    return "V1.0";
}

int CEventCfgConverter::getMotionColumns() const
{
    const Json::Value& columns = jsonMember(m_caps, "MotionColumns");
    if (!Utils::jsonIsSignedInt32(columns))
        return kDefaultMotionColumns;
    int64_t n = columns.asInt64();
    return n < 1 ? 1 : n > kMaxMotionColumns ? kMaxMotionColumns : static_cast<int>(n);
}

void CEventCfgConverter::eventCfg2Table(const char* name, Json::Value& f5, const Json::Value& stored) const
{
    if (!Utils::jsonIsObjectOrNull(f5))
        f5 = Json::Value();
    if (const EventRow* row = findEvent(name)) {
        f5["En"] = Utils::jsonToInt(jsonMember(stored, "Enable"));
        for (const char* key : row->copied) {
            if (key != nullptr)
                f5[key] = jsonMember(stored, key);
        }
    }
    if (isMotion(name)) {
        for (const char* key : {"Row", "Col"}) {
            if (Utils::jsonHasMember(stored, key))
                f5[key] = jsonMember(stored, key);
        }
        if (getDetectVersion() != "V3.0") {
            regionMasks2Strings(f5["Region"], jsonMember(stored, "Region"));
        } else {
            const Json::Value& window = jsonMember(stored, "MotionDetectWindow");
            const Json::Value& first = jsonIndex(window, 0);
            if (window.isArray() && Utils::jsonHasMember(first, "Region") &&
                Utils::jsonIsArrayOrNull(jsonMember(first, "Region"))) {
                Json::Value region = jsonMember(first, "Region");
                reverseRegionBits(region, getMotionColumns());
                regionMasks2Strings(f5["Region"], region);
            }
        }
    }
    eventHandler2Table(f5["EventHandler"], jsonMember(stored, "EventHandler"));
}

void CEventCfgConverter::table2EventCfg(Json::Value& stored, const char* name, const Json::Value& f5) const
{
    if (!Utils::jsonIsObjectOrNull(stored))
        stored = Json::Value();
    if (const EventRow* row = findEvent(name)) {
        stored["Enable"] = Utils::jsonToBool(jsonMember(f5, "En"));
        for (const char* key : row->copied) {
            if (key != nullptr)
                stored[key] = jsonMember(f5, key);
        }
    }
    if (isMotion(name)) {
        stored["Row"] = jsonMember(f5, "Row");
        stored["Col"] = jsonMember(f5, "Col");
        const Json::Value& rows = jsonMember(f5, "Region");
        regionStrings2Masks(stored["Region"], rows);
        // The window keeps its columns mirrored. Only the rows the client sent
        // are written: mirroring rows it did not send would flip them.
        Json::Value mirrored;
        regionStrings2Masks(mirrored, rows);
        if (reverseRegionBits(mirrored, getMotionColumns())) {
            Json::Value& window = stored["MotionDetectWindow"];
            if (!window.isArray())
                window = Json::Value(Json::arrayValue);
            Json::Value& first = window[0];
            if (!first.isObject())
                first = Json::Value(Json::objectValue);
            Json::Value& region = first["Region"];
            if (!region.isArray())
                region = Json::Value(Json::arrayValue);
            for (Json::ArrayIndex i = 0; i < mirrored.size(); ++i)
                region[i] = mirrored[i];
        }
    }
    table2EventHandler(stored["EventHandler"], jsonMember(f5, "EventHandler"));
}

void CEventCfgConverter::eventHandler2Table(Json::Value& f5Handler, const Json::Value& stored)
{
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    const int outputs = getAlarmOutCount();
    Json::Value f5(Json::objectValue);
    for (const HandlerRow& row : kHandlerRows) {
        const Json::Value& v = jsonMember(stored, row.stored);
        switch (row.kind) {
        case HandlerKind::copy:
            f5[row.f5] = v;
            break;
        case HandlerKind::flag:
            f5[row.f5] = Utils::jsonToInt(v);
            break;
        case HandlerKind::channelList:
            listToF5(f5, row.f5, v, channels);
            break;
        case HandlerKind::outputList:
            listToF5(f5, row.f5, v, outputs);
            break;
        }
    }

    if (channels > 0) {
        Json::Value ptz(Json::arrayValue);
        for (int i = 0; i < channels; ++i) {
            ptz[i]["Type"] = "None";
            ptz[i]["Value"] = 0;
        }
        const Json::Value& rows = jsonMember(stored, "PtzLink");
        if (rows.isArray()) {
            for (const Json::Value& row : rows) {
                const Json::Value& channel = jsonIndex(row, 4);
                if (!isIntegral(channel))
                    continue;
                int64_t n = Utils::jsonToInt64(channel);
                if (n < 0 || n >= channels)
                    continue;
                Json::Value& link = ptz[static_cast<Json::ArrayIndex>(n)];
                link["Type"] = jsonIndex(row, 0);
                link["Value"] = jsonIndex(row, 1);
            }
        }
        f5["PtzLink"] = ptz;
    }

    const Json::Value& tours = jsonMember(stored, "MonitorTour");
    for (Json::ArrayIndex t = 0; t < 2; ++t) {
        const Json::Value& tour = jsonIndex(tours, t);
        f5[kTourRows[t].f5Enable] = Utils::jsonToInt(jsonMember(tour, "Enable"));
        listToF5(f5, kTourRows[t].f5List, jsonMember(tour, "Channels"), channels);
    }
    f5Handler = f5;
}

void CEventCfgConverter::table2EventHandler(Json::Value& storedHandler, const Json::Value& f5)
{
    Json::Value stored(Json::objectValue);
    for (const HandlerRow& row : kHandlerRows) {
        const Json::Value& v = jsonMember(f5, row.f5);
        switch (row.kind) {
        case HandlerKind::copy:
            stored[row.stored] = v;
            break;
        case HandlerKind::flag:
            stored[row.stored] = Utils::jsonToBool(v);
            break;
        case HandlerKind::channelList:
        case HandlerKind::outputList:
            stored[row.stored] = listToStored(v);
            break;
        }
    }

    Json::Value& links = stored["PtzLink"];
    const Json::Value& ptz = jsonMember(f5, "PtzLink");
    if (ptz.isArray()) {
        for (Json::ArrayIndex k = 0; k < ptz.size(); ++k) {
            const Json::Value& type = jsonMember(ptz[k], "Type");
            if (Utils::jsonToString(type) == "None")
                continue;
            Json::Value row(Json::arrayValue);
            row.append(type);
            row.append(jsonMember(ptz[k], "Value"));
            row.append(0);
            row.append(0);
            row.append(static_cast<Json::Int>(k));
            links.append(row);
        }
    }

    Json::Value& tours = stored["MonitorTour"];
    for (Json::ArrayIndex t = 0; t < 2; ++t) {
        Json::Value& tour = tours[t];
        tour["Enable"] = Utils::jsonToBool(jsonMember(f5, kTourRows[t].f5Enable));
        tour["Split"] = "Split1";
        tour["Channels"] = listToStored(jsonMember(f5, kTourRows[t].f5List));
    }
    storedHandler = stored;
}

void CEventCfgConverter::regionMasks2Strings(Json::Value& f5Region, const Json::Value& storedRegion)
{
    Json::Value rows;
    if (storedRegion.isArray()) {
        for (Json::ArrayIndex i = 0; i < storedRegion.size(); ++i) {
            uint32_t mask = rowMask(storedRegion[i]);
            std::string text(32, '0');
            for (int j = 0; j < 32; ++j) {
                if (mask & (1u << j))
                    text[static_cast<size_t>(j)] = '1';
            }
            rows[i]["En"] = text;
        }
    }
    f5Region = rows;
}

void CEventCfgConverter::regionStrings2Masks(Json::Value& storedRegion, const Json::Value& f5Region)
{
    if (!f5Region.isArray() || f5Region.empty())
        return;
    if (!storedRegion.isArray())
        storedRegion = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < f5Region.size(); ++i) {
        std::string text = Utils::jsonToString(jsonMember(f5Region[i], "En"));
        uint32_t mask = 0;
        for (size_t j = 0; j < text.size() && j < 32; ++j) {
            if (text[j] == '1')
                mask |= 1u << j;
        }
        storedRegion[i] = Json::Value(static_cast<Json::UInt>(mask));
    }
}

bool CEventCfgConverter::reverseRegionBits(Json::Value& region, int columns)
{
    if (!region.isArray())
        return false;
    if (columns > kMaxMotionColumns)
        columns = kMaxMotionColumns;
    for (Json::ArrayIndex i = 0; i < region.size(); ++i) {
        uint32_t row = rowMask(region[i]);
        uint32_t result = 0;
        for (int c = 0; c < columns; ++c) {
            result = (result << 1) | (row & 1u);
            row >>= 1;
        }
        region[i] = Json::Value(static_cast<Json::UInt>(result));
    }
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
