// 0xA5: the record files of a channel in a time range, 16 at a time, and
// the days of a month that hold recordings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IStorage.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "dvrip/src/record/RecordFiles.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

constexpr size_t kPageSize = 16;
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

enum class FileKind { video, pictures, audio };

struct EventRow {
    uint32_t bit;
    const char* flag;  // null: "Event"
    const char* event;
};

// Each set bit of a search's event mask adds its event; "Timing" and
// "Manual" are flags of their own, every other row makes the flag "Event".
const EventRow kEventRows[] = {
    {0x1, "Timing", "*"},
    {0x2, nullptr, "AlarmLocal"},
    {0x4, nullptr, "VideoMotion"},
    {0x10, "Manual", "*"},
    {0x10000, nullptr, "CrossLineDetection"},
    {0x20000, nullptr, "ObjectDetection"},
    {0x40000, nullptr, "CrossRegionDetection"},
    {0x100000, nullptr, "LeftDetection"},
    {0x400000, nullptr, "TakenAwayDetection"},
    {0x1000000, nullptr, "FaceDetection"},
    {0x4000000, nullptr, "VideoAbnormalDetection"},
    {0x10000000, nullptr, "MoveDetection"},
    {0x20000000, nullptr, "CrossFenceDetection"},
    {0x40000000, nullptr, "RetrogradeDetection"},
    {0x80000000, nullptr, "VehicleAnalyse"},
};

constexpr uint32_t kAllEvents = 0xF557001F;

// A list that holds "*" stands for everything.
void collapseWildcard(Json::Value& list)
{
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (list[i].isString() && list[i].asString() == "*") {
            list = Json::Value(Json::arrayValue);
            list.append("*");
            return;
        }
    }
}

struct Search {
    int continuation = 0;
    int channel = -1;
    Infra::CTime start;
    Infra::CTime end;
    uint32_t events = 0;
    bool cardOrCustom = false;
    FileKind kind = FileKind::video;
    int stream = 0;
};

const char* typeOf(FileKind kind)
{
    switch (kind) {
    case FileKind::pictures:
        return "jpg";
    case FileKind::audio:
        return "da";
    default:
        return "dav";
    }
}

Json::Value searchCondition(const Search& search, const Json::Value& dirs)
{
    Json::Value condition(Json::objectValue);
    condition["Channel"] = search.channel;
    condition["StartTime"] = search.start.format(kTimeFormat);
    condition["EndTime"] = search.end.format(kTimeFormat);
    condition["Dirs"] = dirs;
    condition["Types"].append(typeOf(search.kind));
    if (search.cardOrCustom) {
        condition["Events"].append("C");
        condition["Flags"] = Json::Value();
    } else {
        Json::Value flags(Json::arrayValue);
        Json::Value events(Json::arrayValue);
        bool eventFlag = false;
        for (const EventRow& row : kEventRows) {
            if ((search.events & row.bit) == 0)
                continue;
            events.append(row.event);
            if (row.flag != nullptr) {
                flags.append(row.flag);
            } else if (!eventFlag) {
                flags.append("Event");
                eventFlag = true;
            }
        }
        collapseWildcard(events);
        collapseWildcard(flags);
        condition["Events"] = events;
        condition["Flags"] = flags;
    }
    condition["Redundant"] = "Exclusion";
    if (search.stream == 1)
        condition["VideoStream"] = "Main";
    else if (search.stream == 2)
        condition["VideoStream"] = "Extra1";
    return condition;
}

// Fills `entries` with up to `count` found files; count becomes the
// number kept. False when nothing was found.
bool GetList(CmdsDVRInfo& op, const Search& search, size_t& count, std::vector<RecordFileEntry>& entries)
{
    Component::TComPtr<Storage::IMediaFileFind>& finder = op.finder();
    uint64_t began = Infra::CTime::getCurrentMilliSecond();
    DVRIP_TRACE("GetList continuation=%d channel=%d events=%#x count=%zu\n", search.continuation, search.channel,
                search.events, count);
    if (search.continuation != 1) {
        Json::Value dirs;
        if (recordDirectories(dirs) != RecordDirs::found) {
            DVRIP_WARN("%s:%d,getDirectoryPaths is failed!\n", __FILE__, __LINE__);
            count = 0;
            return false;
        }
        Json::Value condition = searchCondition(search, dirs);
        uint64_t cost = Infra::CTime::getCurrentMilliSecond() - began;
        if (cost > 100)
            DVRIP_ERROR("getList step1 cost %llu\n", static_cast<unsigned long long>(cost));
        if (search.continuation == 0) {
            if (finder)
                finder->close();
            DVRIP_TRACE("GetList Channel= %d , dirs = %s, types = %s , events = %s ,st:%s,et:%s \n", search.channel,
                        Utils::jsonWriteCompact(dirs).c_str(), typeOf(search.kind),
                        Utils::jsonWriteCompact(condition["Events"]).c_str(),
                        search.start.format(kTimeFormat).c_str(), search.end.format(kTimeFormat).c_str());
            if (!finder) {
                DVRIP_ERROR("%s:%d,m_finder == NULL!\n", __FILE__, __LINE__);
                count = 0;
                return false;
            }
            if (!finder->findFile(condition)) {
                DVRIP_WARN("%s:%d,findFile is failed!\n", __FILE__, __LINE__);
                count = 0;
                return false;
            }
        }
    }
    if (!finder) {
        count = 0;
        return false;
    }
    int found = 0;
    Json::Value items;
    if (!finder->findNextFile(static_cast<unsigned>(count), found, items) || found <= 0 || !items.isArray() ||
        items.empty()) {
        DVRIP_WARN("%s:%d,findNextFile is failed!\n", __FILE__, __LINE__);
        count = 0;
        return false;
    }
    // Never more than asked for, whatever the finder gave.
    size_t take = std::min<size_t>({static_cast<size_t>(found), items.size(), count});
    entries.clear();
    for (Json::ArrayIndex i = 0; i < take; ++i) {
        RecordFileEntry entry;
        if (recordFileEntry(items[i], entry))
            entries.push_back(entry);
    }
    uint64_t cost = Infra::CTime::getCurrentMilliSecond() - began;
    if (cost > 100)
        DVRIP_WARN("#####################getList cost: %llums#######################\n",
                   static_cast<unsigned long long>(cost));
    count = entries.size();
    DVRIP_TRACE("Get file list succeed and return !pdwSearchedFileNum : %zu\n", count);
    return true;
}

Infra::CTime timeAt(const uint8_t* p)
{
    return Infra::CTime(readLE16(p), p[2], p[3], p[4], p[5], p[6]);
}

// A trimmed entry covers only the query's range: its times and length
// become those of the part inside it. False when it cannot be measured.
bool trimEntry(RecordFileEntry& entry, const Infra::CTime& start, const Infra::CTime& end)
{
    Infra::CTime entryStart(entry.start);
    Infra::CTime entryEnd(entry.end);
    if (!(entryStart < start) && !(entryEnd > end))
        return true;
    Component::TComPtr<Storage::IMediaFile> file = Component::createComponentObject<Storage::IMediaFile>(
        Component::localClassId, Component::emptyServerInfo);
    if (!file) {
        DVRIP_WARN("%s:%d, createComponentObject<Storage::IMediaFile>  failed! filename:%s\n", __FILE__, __LINE__,
                   entry.path.c_str());
        return false;
    }
    if (!file->open(entry.path.c_str()))
        return true;
    uint64_t startOffset = 0;
    uint64_t endOffset = entry.length;
    uint32_t position = 0;
    if (entryStart < start && file->seekByTime(start) && file->getPosition(position)) {
        startOffset = position;
        entry.start = start;
    }
    if (entryEnd > end && file->seekByTime(end) && file->getPosition(position)) {
        endOffset = position;
        entry.end = end;
    }
    file->close();
    // A file whose end lies before its start is empty, not 2^64 bytes long.
    entry.length = endOffset > startOffset ? endOffset - startOffset : 0;
    return true;
}

// The card number of a query of type 4: the whole extension of at most 20
// bytes, otherwise its last 20.
std::string cardText(const std::string& extension)
{
    std::string card = extension.size() <= 20 ? extension : extension.substr(extension.size() - 20);
    return "atm.account>\"" + card + "\"";
}

// The custom fields of a query of type 10: the first four non-empty items
// of the "&&" list.
std::string customText(const std::string& extension)
{
    CParse parse;
    parse.setSpliter("&&");
    parse.setTrim(true);
    parse.parse(extension);
    std::string text;
    for (int i = 0; i < 4 && i < parse.count(); ++i) {
        std::string item = parse.getItem(i);
        if (item.empty())
            continue;
        char piece[32];
        std::snprintf(piece, sizeof piece, "custom.%d>\"%s\";", i, item.c_str());
        if (text.size() + std::strlen(piece) > 255)
            break;
        text += piece;
    }
    return text;
}

}  // namespace

int OnQueryRecord(CmdsDVRInfo& op)
{
    return op.request()[20] == 1 ? OnQueryRecFileSingle(op) : OnQueryRecFile(op);
}

int OnQueryRecFile(CmdsDVRInfo& op)
{
    const uint8_t* request = op.request();
    CABuffer& out = sharedReplyBuffer();
    out.reset(0);
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    Search search;
    search.continuation = request[19];
    search.channel = CmdsDVRInfo::recordQueryChannel(request, channels);
    search.start = timeAt(request + 9);
    search.end = Infra::CTime(recordSearchEnd());
    search.stream = request[17];
    const int type = request[16];
    uint32_t extLength = 0;
    const uint8_t* ext = op.extension(extLength);
    const bool endGiven = type <= 3 || type == 6 || type == 18;
    if (endGiven && extLength == 7)
        search.end = timeAt(ext);

    DVRIP_TRACE("CmdsDVRInfo::OnQueryRecFile( channel is %#x, start:%s end time:%s)\n", search.channel,
                search.start.format(kTimeFormat).c_str(), search.end.format(kTimeFormat).c_str());
    DVRIP_TRACE("iQueryType=%d,iQueryTimes=%d\n", type, search.continuation);

    size_t count = kPageSize;
    bool trim = false;
    std::vector<RecordFileEntry> entries;
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 18: {
        static const uint32_t masks[] = {kAllEvents, 0x2, 0x4, 0x6};
        search.events = type == 18 ? 0x1F : masks[type];
        search.kind = type == 18 ? FileKind::audio : FileKind::video;
        GetList(op, search, count, entries);
        break;
    }
    case 4:
        // The card number has no member of its own in a search; the
        // search asks for nothing (there is no way yet to select by card).
        DVRIP_TRACE("card query %s\n", cardText(std::string(reinterpret_cast<const char*>(ext), extLength)).c_str());
        count = 0;
        search.cardOrCustom = true;
        GetList(op, search, count, entries);
        break;
    case 6:
        search.events = kAllEvents;
        if (request[25] == 0x10) {
            search.kind = FileKind::pictures;
        } else {
            trim = true;
        }
        GetList(op, search, count, entries);
        break;
    case 10:
        DVRIP_TRACE("custom query %s\n",
                    customText(std::string(reinterpret_cast<const char*>(ext), extLength)).c_str());
        search.cardOrCustom = true;
        GetList(op, search, count, entries);
        break;
    default:
        count = 0;
        break;
    }
    if (count == 0)
        entries.clear();

    const bool large = channels > 16;
    const size_t size = large ? kRecordFileLarge : kRecordFileSmall;
    const uint8_t stream = static_cast<uint8_t>(std::max(0, request[17] - 1));
    std::vector<uint8_t> data;
    data.reserve(entries.size() * size);
    for (RecordFileEntry& entry : entries) {
        if (trim && !trimEntry(entry, search.start, search.end))
            continue;
        uint8_t record[kRecordFileLarge];
        if (large)
            packRecordFileLarge(entry, stream, record);
        else
            packRecordFileSmall(entry, stream, record);
        data.insert(data.end(), record, record + size);
    }
    op.resetReplyHead(0xB6);
    op.replyHead()[16] = large ? 15 : request[16];
    op.appendReply(data.data(), static_cast<uint32_t>(data.size()));
    int sent = op.sendShared();
    DVRIP_TRACE("OnRecQuery::dvrip.dvrip_extlen(%zu), DataSize(%zu), Ret(%d)\n", data.size(), data.size(), sent);
    return 0;
}

int OnQueryRecFileSingle(CmdsDVRInfo& op)
{
    const uint8_t* request = op.request();
    Json::Value condition(Json::objectValue);
    condition["Channel"] = CmdsDVRInfo::recordQueryChannel(request, CDVRIPMagicBox::instance()->getChannelCount());
    condition["Year"] = readLE16(request + 9);
    condition["Month"] = readLE16(request + 11);
    condition["Types"].append("dav");
    condition["Events"].append("*");
    uint8_t days[96] = {};

    Component::TComPtr<Storage::IStorage> storage = Component::getLocalInstance<Storage::IStorage>();
    if (!storage) {
        DVRIP_ERROR("%s:%d##############storage null.\n", __FILE__, __LINE__);
        return -1;
    }
    Json::Value dirs;
    if (storage->getDirectoryPaths(dirs) && dirs.isArray()) {
        for (Json::ArrayIndex i = 0; i < dirs.size(); ++i) {
            if (!dirs[i].isString())
                continue;
            Component::TComPtr<Storage::IWorkDirectory> directory =
                Component::getComponentInstance<Storage::IWorkDirectory>(dirs[i].asString(), Component::localClassId,
                                                                         Component::emptyServerInfo);
            uint32_t mask = 0;
            if (!directory || !directory->getBitmapEx(condition, mask))
                continue;
            for (int d = 1; d <= 31; ++d) {
                if (mask & (1u << d))
                    days[d - 1] = 1;
            }
        }
    }
    CABuffer& out = sharedReplyBuffer();
    out.reset(0);
    op.resetReplyHead(0xB6);
    op.replyHead()[16] = request[16];
    op.appendReply(days, sizeof days);
    DVRIP_TRACE(">>>>>>>OnQueryRecFileSingle success!m_extData.Size():%zu\n", sizeof days);
    op.sendShared();
    return 0;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
