// CIndexList: the in-memory frame index of a file analyzer. One unit per
// indexed frame, in file order: where the frame lies in the file, its
// number, its frame record and, once an analyzer supplies them, its
// companion record. Grows by doubling; answers lookups by number and copies
// filtered by frame kind.
//
// One writer (the indexing thread) and any number of readers. Readers take
// the lock; the writer takes it only to allocate or replace the arrays, and
// publishes the count only after the unit is written, so a reader never sees
// a partial unit.
#pragma once

#include <atomic>
#include <cstdint>

#include "mediaparser/fileanalzyer/SPMutex.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

// Index codes besides those of SPResult.
enum : int {
    kSPIndexEmpty = 14,
    kSPIndexOutOfRange = 17,
};

// Where one frame lies in its file. The frame offset and the number are what
// the property map calls "fileoffset" and "fileindex".
struct FrameIndexEntry {
    int64_t bodyOffset;  // frame offset plus the header length
    int64_t frameOffset;
    int32_t indexNumber; // set by addIndex
};

struct FILE_INDEX_INFO {
    FrameIndexEntry entry;
    SP_FRAME_INFO frame;
};

// The companion an entry stands for in a property map.
SP_FRAME_INFO_EX companionOf(const FrameIndexEntry& entry);

// Frame-kind filter: -1 admits every unit; otherwise a unit passes when any
// set bit admits it: bit 0 video sub-type 0 (key frames), bit 1 video
// sub-type 1, bit 2 video sub-type 2, bit 3 audio, bit 4 data.
bool matchesFrameTypeMask(const FILE_INDEX_INFO& unit, int32_t mask);

class CIndexList {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    // Units beyond this are refused as out of memory: a file of tiny frames
    // cannot make the index take all memory.
    static constexpr int32_t kMaxEntries = 1 << 23;

    CIndexList() = default;
    ~CIndexList();
    CIndexList(const CIndexList&) = delete;
    CIndexList& operator=(const CIndexList&) = delete;

    // Indexes frames whose valid word is 0, 4 (body check failed) or 8
    // (watermark failed); 6 for any other. Sets entry->indexNumber.
    int addIndex(FrameIndexEntry* entry, const SP_FRAME_INFO* frame, const SP_FRAME_INFO_EX* ex);
    // 6 for a null entry or frame output, 14 on an empty list, 17 for a
    // number not below the count. The companion is copied when stored and
    // asked for.
    int getIndex(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) const;
    int countByType(int32_t mask, int32_t* count) const;
    // Copies up to `wanted` matching units in list order into the outputs
    // that are given; *count gets the number copied.
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) const;

    int32_t count() const { return m_count.load(std::memory_order_acquire); }
    int32_t capacity() const;

private:
    int grow();

    FILE_INDEX_INFO* m_units = nullptr;
    SP_FRAME_INFO_EX* m_companions = nullptr;
    std::atomic<int32_t> m_count{0};
    int32_t m_capacity = kInitialCapacity;
    mutable CSPMutex m_lock;
};

} // namespace StreamParser
} // namespace Zolva
