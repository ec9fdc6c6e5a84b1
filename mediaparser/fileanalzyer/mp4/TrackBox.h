// CTrackBox: one "trak" box of a movie box in memory, turned into frames:
// for every sample (every chunk for MPEG-2 video, encode type 9) its file
// offset, size, decode time, key-frame mark and frame rate.
//
// Parsed once; the index pass then takes its frames in order through
// GetCurFrame, which releases the sample tables at the track's end, and
// fills the per-sample table that GetFrameByIndex reads afterwards. The
// per-sample entries are written by the indexing thread before the movie
// box publishes them; readers on other threads ask only for published
// samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mediaparser/fileanalzyer/IndexList.h"
#include "mediaparser/fileanalzyer/mp4/GrowingTable.h"

namespace Zolva {
namespace StreamParser {

class CStcoBox;
class CStscBox;
class CStsdBox;
class CStssBox;
class CSttsBox;
class CStszBox;

class CTrackBox {
public:
    enum Kind : int { kindUnknown = -1, kindVideo = 0, kindAudio = 1, kindHint = 2 };

    CTrackBox();
    ~CTrackBox();
    CTrackBox(const CTrackBox&) = delete;
    CTrackBox& operator=(const CTrackBox&) = delete;

    // Samples a track may have, as many as the frame index of a file may
    // hold: a track that claims more gets no frames.
    static constexpr uint32_t kMaxSamples = uint32_t(CIndexList::kMaxEntries);

    // The bytes the box takes from its start (at least 8 when there are
    // 8), 0 when it is no usable "trak". A track whose sample count could
    // not fit a file of `fileSize` bytes, or passes kMaxSamples, gets no
    // frames.
    int64_t Parse(const uint8_t* box, int64_t length, int64_t fileSize);

    // The current sample's frame; 0, or -1 at the end or while a table is
    // missing.
    int GetCurFrame(SP_FRAME_INFO& frame, FrameIndexEntry& entry);
    // Sample n (1-based) as the index pass left it; -1 for a bad number or
    // kind, -2 without an output or for a sample the pass has not reached.
    // Nothing is touched on failure.
    int GetFrameByIndex(int64_t n, FILE_INDEX_INFO* out) const;
    // What the analyzer learnt from the bytes of sample n: its sub type and
    // rate, and the length of the prefix it puts in front of it.
    void SetSampleDetails(int64_t n, int32_t subType, int32_t rate, int32_t prefix);
    int32_t PrefixLength(int64_t n) const;

    // Decode time of the current sample in milliseconds.
    uint64_t GetCurTimeMs() const;
    uint32_t GetFrameCount() const { return m_frameCount; }
    int Kind() const { return m_kind; }
    int32_t EncodeType() const { return m_encodeType; }
    uint32_t CreationTime() const { return uint32_t(m_creationTime); }
    const uint8_t* GetCodecData() const;
    int GetCodecDataLen() const;
    // Largest sample, plus 7 for audio, plus the configuration for video.
    uint32_t GetMaxFrameSize() const;
    // Bytes the per-sample table takes so far.
    uint64_t SampleTableBytes() const { return m_samples.allocatedBytes(); }

private:
    struct Sample {
        int64_t offset;
        uint32_t size;
        int32_t timestamp;
        int32_t rate;
        int32_t prefix;
        int8_t subType;
    };

    int64_t ParseMdia(const uint8_t* box, int64_t length);
    int64_t ParseMinf(const uint8_t* box, int64_t length);
    int64_t ParseStbl(const uint8_t* box, int64_t length);
    void FinishParse(int64_t fileSize);
    void ReleaseTables();
    // The next chunk: its sample count and offset; false past the tables.
    bool NextChunk(int64_t& samples, int64_t& offset);

    uint32_t m_current = 1;
    uint64_t m_decodeTime = 0;
    uint32_t m_timeScale = 0;
    uint64_t m_creationTime = 0;
    uint64_t m_duration = 0;
    int m_kind = kindUnknown;
    int64_t m_chunkCursor = 0;
    int64_t m_takenInChunk = 0;
    int64_t m_samplesInChunk = 0;
    uint32_t m_frameCount = 0;
    int64_t m_nextSync = 0;
    // Sample numbers 1 to the frame count; grows as the index pass walks
    // the samples, so a claimed count costs nothing up front.
    CGrowingTable<Sample> m_samples;
    std::unique_ptr<CStsdBox> m_stsd;
    std::unique_ptr<CStcoBox> m_stco;
    std::unique_ptr<CSttsBox> m_stts;
    std::unique_ptr<CStssBox> m_stss;
    std::unique_ptr<CStszBox> m_stsz;
    std::unique_ptr<CStscBox> m_stsc;
    bool m_hasSyncTable = false;
    int32_t m_encodeType = 0;
    int32_t m_rate = 0;
    uint32_t m_maxSample = 0;
};

} // namespace StreamParser
} // namespace Zolva
