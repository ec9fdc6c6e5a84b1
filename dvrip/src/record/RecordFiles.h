// The record files of the device's storage as the DVRIP record queries and
// record transfers see them: a found file kept as an entry and packed into
// the 24- or 80-byte record of the 0xB6 reply, the match test of a found
// file against a locate query, the storage's recording directories and the
// search for the one file a record transfer reads.
//
// Plain functions over the storage components, which they look up on every
// call; they keep no state. Called on the DVRIP service thread and on the
// dynamic sub-link thread.
#pragma once

#include <cstdint>
#include <string>

#include "infra/infra3/SystemTime.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Storage {
class IMediaFileFind;
}

namespace DVRIP {

// A found file's path must be shorter than this to be kept.
constexpr size_t kRecordPathLimit = 260;

struct RecordFileEntry {
    std::string path;
    uint64_t length = 0;
    int32_t workDirSerial = 0;
    // 1 audio, 0 picture, 3 video.
    int32_t fileKind = 3;
    // 1 local alarm, 2 motion, 0 other.
    int32_t eventCode = 0;
    int32_t channel = 0;
    Infra::SystemTime start;
    Infra::SystemTime end;
    uint8_t marked = 0;
    int32_t disk = 0;
    int32_t partition = 0;
    uint32_t cluster = 0;
};

// The entry of a found item ("FilePath", "Length", "WorkDir", "WorkDirSN",
// "Types", "Events", "Channel", "StartTime", "EndTime", "Flags", "Disk",
// "Partition", "Cluster"); false, with a log line, for a path of
// kRecordPathLimit characters or more.
bool recordFileEntry(const Json::Value& item, RecordFileEntry& entry);

// The records of the 0xB6 reply: 24 bytes for devices of at most 16
// channels, 80 bytes for larger ones. stream: the record's stream byte.
constexpr size_t kRecordFileSmall = 24;
constexpr size_t kRecordFileLarge = 80;
void packRecordFileSmall(const RecordFileEntry& entry, uint8_t stream, uint8_t* record);
void packRecordFileLarge(const RecordFileEntry& entry, uint8_t stream, uint8_t* record);

// Whether a found item is the file that the first element of `condition`
// (a locate query with integral "Cluster" and "Disk" and the texts
// "StartTime" and "EndTime") asks for: a picture by its cluster, a video
// by its cluster when it does not start at the query's end and the query's
// range is not empty.
bool isRecordFileMatched(const Json::Value& item, const Json::Value& condition);

// The end of a search that names none: 2038-01-01 00:00:00.
Infra::SystemTime recordSearchEnd();
// Whether two times are the same to the second.
bool sameSecond(const Infra::SystemTime& a, const Infra::SystemTime& b);

enum class RecordDirs {
    found,
    noStorage,  // no storage component
    none,       // the storage names no directory
};
// The storage's recording directories (an array of names).
RecordDirs recordDirectories(Json::Value& dirs);

// The locate query of a record transfer: the range as
// "yyyy-MM-dd HH:mm:ss" texts, the directories, the channel, all events,
// "jpg" files for pictures or else "dav", the disk, partition and cluster,
// and for synopsis videos the flag "SynopsisVideo".
struct LocateRequest {
    int channel = 0;
    int disk = 0;
    int partition = 0;
    uint32_t cluster = 0;
    Infra::SystemTime start;
    Infra::SystemTime end;
    bool pictures = false;
    bool synopsis = false;
};
Json::Value recordLocateQuery(const LocateRequest& request, const Json::Value& dirs);

// Searches with the query and takes found items one at a time until one
// matches it (isRecordFileMatched); `found` is that item. False when the
// search cannot start or ends without a match (each logged with `who`, the
// caller's qualified name). The search is closed in every case.
bool locateRecordFile(Storage::IMediaFileFind& finder, const Json::Value& query, const char* who,
                      Json::Value& found);

}  // namespace DVRIP
}  // namespace Zolva
