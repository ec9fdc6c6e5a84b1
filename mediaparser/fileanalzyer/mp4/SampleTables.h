// The sample tables of an MP4 track ("stco"/"co64", "stsz", "stsc", "stss",
// "stts"), each read once from the movie box in memory with its big-endian
// values converted, then consumed strictly forward through a cursor while
// the track's frames are walked.
//
// Parse (box, bytes left) answers the bytes the box takes: its size, cut to
// the bytes left; the bytes left when the box is too short or memory runs
// out, which ends the walk over the table boxes. No more entries are read
// than the box holds. Used by the indexing thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamParser {

class CStcoBox {
public:
    int64_t Parse(const uint8_t* box, int64_t left);
    // The next chunk's file offset; -1 past the last.
    int64_t GetCurItem();
    size_t EntryCount() const { return m_lsEntry.size(); }

private:
    std::vector<uint64_t> m_lsEntry;
    int m_entrySize = 4;
    size_t m_index = 0;
};

class CStszBox {
public:
    int64_t Parse(const uint8_t* box, int64_t left);
    // The next sample's size; -1 past the last.
    int64_t GetCurItem();
    // Samples the table covers: the announced count with a constant size,
    // else the sizes it holds.
    uint32_t SampleCount() const { return m_sampleCount; }
    uint32_t MaxSampleSize() const { return m_maxSize; }
    uint32_t ConstantSize() const { return m_constantSize; }

private:
    std::vector<uint32_t> m_lsEntry;
    uint32_t m_constantSize = 0;
    uint32_t m_sampleCount = 0;
    uint32_t m_maxSize = 0;
    uint32_t m_index = 0;
};

class CStscBox {
public:
    int64_t Parse(const uint8_t* box, int64_t left);
    // Samples in the next chunk; -1 without entries.
    int64_t GetCurItem();
    bool Empty() const { return m_lsEntry.empty(); }

private:
    struct Entry {
        int64_t run; // chunks the entry covers; -1 unbounded (the last)
        uint32_t samplesPerChunk;
        uint32_t descriptionIndex;
    };
    std::vector<Entry> m_lsEntry;
    size_t m_entry = 0;
    int64_t m_chunksInEntry = 0;
    int64_t m_chunksTaken = 0;
};

class CStssBox {
public:
    int64_t Parse(const uint8_t* box, int64_t left);
    // The next sync sample number (1-based); 0 past the last.
    int64_t GetCurItem();

private:
    std::vector<uint32_t> m_lsEntry;
    size_t m_index = 0;
};

class CSttsBox {
public:
    int64_t Parse(const uint8_t* box, int64_t left);
    // The next sample's duration; -1 past the last.
    int64_t GetCurItem();
    // Duration of the samples a to b - 1 (1-based); samples past the last
    // count nothing. -1 without entries or when b is not above a.
    int64_t GetDurationByIndex(int64_t a, int64_t b) const;
    uint64_t TotalSampleCount() const { return m_totalSamples; }
    uint64_t TotalDuration() const { return m_totalDuration; }

private:
    // Duration of the samples before sample s.
    uint64_t timeBefore(int64_t s) const;

    struct Entry {
        uint32_t count;
        uint32_t delta;
    };
    std::vector<Entry> m_lsEntry;
    // Samples and duration before each entry, for duration queries without
    // a walk.
    std::vector<uint64_t> m_samplesBefore;
    std::vector<uint64_t> m_timeBefore;
    uint64_t m_totalSamples = 0;
    uint64_t m_totalDuration = 0;
    size_t m_entry = 0;
    uint64_t m_takenInEntry = 0;
};

} // namespace StreamParser
} // namespace Zolva
