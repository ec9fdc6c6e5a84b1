#include "dvrip/src/record/RecordFiles.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "app/local/IStorage.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/PackedTime.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

Infra::SystemTime parseTime(const Json::Value& text)
{
    Infra::CTime time;
    std::string value = Utils::jsonToText(text);
    time.parse(value.c_str(), kTimeFormat);
    return time;
}

// The first entry of an array, or the value itself.
const Json::Value& firstOf(const Json::Value& value)
{
    return value.isArray() ? Utils::jsonIndex(value, 0) : value;
}

bool anyContains(const Json::Value& list, const char* word)
{
    if (!list.isArray())
        return Utils::jsonToText(list).find(word) != std::string::npos;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (Utils::jsonToText(list[i]).find(word) != std::string::npos)
            return true;
    }
    return false;
}

int32_t eventCodeOf(const Json::Value& events)
{
    if (!events.isArray())
        return 0;
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        const std::string name = Utils::jsonToText(events[i]);
        if (name.find("AlarmLocal") != std::string::npos)
            return 1;
        if (name.find("VideoMotion") != std::string::npos)
            return 2;
    }
    return 0;
}

int32_t fileKindOf(const std::string& type)
{
    if (type == "da" || type == "mp3")
        return 1;
    if (type == "jpg")
        return 0;
    return 3;
}

uint32_t sizeInKiB(uint64_t length)
{
    return static_cast<uint32_t>((length + 1023) / 1024);
}

uint8_t packedKindByte(const RecordFileEntry& entry)
{
    return static_cast<uint8_t>((entry.channel & 0x0F) | ((entry.fileKind & 3) << 4) | ((entry.eventCode & 3) << 6));
}

std::string timeText(const Infra::SystemTime& time)
{
    return Infra::CTime(time).format(kTimeFormat);
}

}  // namespace

bool recordFileEntry(const Json::Value& item, RecordFileEntry& entry)
{
    entry = RecordFileEntry();
    std::string path = Utils::jsonToText(Utils::jsonMember(item, "FilePath"));
    if (path.size() >= kRecordPathLimit) {
        DVRIP_WARN("%s:%d, file path of %zu characters is skipped\n", __FILE__, __LINE__, path.size());
        return false;
    }
    entry.path = path;
    entry.length = Utils::jsonToUInt(Utils::jsonMember(item, "Length"));
    const Json::Value& workDir = Utils::jsonMember(item, "WorkDir");
    if (workDir.isString()) {
        Component::TComPtr<Storage::IWorkDirectory> directory =
            Component::getComponentInstance<Storage::IWorkDirectory>(workDir.asString(), Component::localClassId,
                                                                     Component::emptyServerInfo);
        if (directory)
            entry.workDirSerial = Utils::jsonToInt(Utils::jsonMember(item, "WorkDirSN"));
    }
    entry.fileKind = fileKindOf(Utils::jsonToText(firstOf(Utils::jsonMember(item, "Types"))));
    entry.eventCode = eventCodeOf(Utils::jsonMember(item, "Events"));
    entry.channel = Utils::jsonToInt(Utils::jsonMember(item, "Channel"));
    entry.start = parseTime(Utils::jsonMember(item, "StartTime"));
    entry.end = parseTime(Utils::jsonMember(item, "EndTime"));
    const Json::Value& flags = Utils::jsonMember(item, "Flags");
    entry.marked = flags.isArray() && anyContains(flags, "Marked") ? 1 : 0;
    entry.disk = Utils::jsonToInt(Utils::jsonMember(item, "Disk"));
    entry.partition = Utils::jsonToInt(Utils::jsonMember(item, "Partition"));
    entry.cluster = Utils::jsonToUInt(Utils::jsonMember(item, "Cluster"));
    return true;
}

void packRecordFileSmall(const RecordFileEntry& entry, uint8_t stream, uint8_t* record)
{
    std::memset(record, 0, kRecordFileSmall);
    record[0] = packedKindByte(entry);
    writeLE32(record + 4, packDvripTime(entry.start));
    writeLE32(record + 8, packDvripTime(entry.end));
    writeLE32(record + 12, sizeInKiB(entry.length));
    writeLE32(record + 16, entry.cluster);
    record[20] = static_cast<uint8_t>(entry.disk);
    record[21] = static_cast<uint8_t>(entry.partition);
    record[22] = entry.marked;
    record[23] = stream;
}

void packRecordFileLarge(const RecordFileEntry& entry, uint8_t stream, uint8_t* record)
{
    std::memset(record, 0, kRecordFileLarge);
    record[1] = static_cast<uint8_t>(entry.disk);
    record[2] = static_cast<uint8_t>(entry.partition);
    writeLE32(record + 4, packDvripTime(entry.start));
    writeLE32(record + 8, packDvripTime(entry.end));
    writeLE32(record + 12, sizeInKiB(entry.length));
    writeLE32(record + 20, entry.cluster);
    record[45] = entry.marked;
    record[46] = stream;
    writeLE32(record + 48, static_cast<uint32_t>(entry.channel + 1));
    record[76] = packedKindByte(entry);
}

bool isRecordFileMatched(const Json::Value& item, const Json::Value& condition)
{
    const Json::Value& query = Utils::jsonIndex(condition, 0);
    const Json::Value& cluster = Utils::jsonMember(query, "Cluster");
    const Json::Value& startText = Utils::jsonMember(query, "StartTime");
    const Json::Value& endText = Utils::jsonMember(query, "EndTime");
    if (!Utils::jsonIsIntegral(cluster) || !Utils::jsonIsIntegral(Utils::jsonMember(query, "Disk")) ||
        !startText.isString() || !endText.isString())
        return false;
    const Json::Value& itemCluster = Utils::jsonMember(item, "Cluster");
    bool sameCluster = Utils::jsonIsIntegral(itemCluster) && Utils::jsonToInt64(itemCluster) == Utils::jsonToInt64(cluster);
    if (Utils::jsonToText(firstOf(Utils::jsonMember(item, "Types"))) == "jpg")
        return sameCluster;
    Infra::CTime itemStart(parseTime(Utils::jsonMember(item, "StartTime")));
    Infra::CTime start(parseTime(startText));
    Infra::CTime end(parseTime(endText));
    return itemStart != end && start != end && sameCluster;
}

Infra::SystemTime recordSearchEnd()
{
    return Infra::CTime(2038, 1, 1, 0, 0, 0);
}

bool sameSecond(const Infra::SystemTime& a, const Infra::SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

RecordDirs recordDirectories(Json::Value& dirs)
{
    dirs = Json::Value();
    Component::TComPtr<Storage::IStorage> storage = Component::getLocalInstance<Storage::IStorage>();
    if (!storage)
        return RecordDirs::noStorage;
    if (!storage->getDirectoryPaths(dirs) || !dirs.isArray() || dirs.empty()) {
        dirs = Json::Value();
        return RecordDirs::none;
    }
    return RecordDirs::found;
}

Json::Value recordLocateQuery(const LocateRequest& request, const Json::Value& dirs)
{
    Json::Value query(Json::objectValue);
    query["StartTime"] = timeText(request.start);
    query["EndTime"] = timeText(request.end);
    query["Dirs"] = dirs;
    query["Channel"] = request.channel;
    query["Events"].append("*");
    query["Types"].append(request.pictures ? "jpg" : "dav");
    query["Disk"] = request.disk;
    query["Partition"] = request.partition;
    query["Cluster"] = request.cluster;
    if (request.synopsis)
        query["Flags"].append("SynopsisVideo");
    return query;
}

bool locateRecordFile(Storage::IMediaFileFind& finder, const Json::Value& query, const char* who, Json::Value& found)
{
    if (!finder.findFile(query)) {
        DVRIP_ERROR("%s::%s:%d findFile is failed!\n", __FILE__, who, __LINE__);
        finder.close();
        return false;
    }
    Json::Value condition(Json::arrayValue);
    condition.append(query);
    bool matched = false;
    for (;;) {
        int count = 0;
        Json::Value items;
        // A fetch that fails or gives nothing ends the search: the file is
        // not there.
        if (!finder.findNextFile(1, count, items) || count <= 0 || !items.isArray() || items.empty())
            break;
        if (isRecordFileMatched(items[0], condition)) {
            found = items[0];
            matched = true;
            break;
        }
    }
    finder.close();
    return matched;
}

}  // namespace DVRIP
}  // namespace Zolva
