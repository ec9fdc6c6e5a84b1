// The Matroska elements the MKV writer lays out, serialised into a buffer the
// caller owns through a bounded cursor: every write past the buffer's end is
// dropped and marks the cursor failed, so a caller checks ok() once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

class EbmlCursor
{
public:
    EbmlCursor(uint8_t* out, size_t capacity) : m_out(out), m_capacity(out ? capacity : 0) {}

    // An element ID with its marker bits, in as many bytes as its value has.
    void id(uint32_t id);
    // A size in the shortest form (1 to 4 bytes), the 8-byte form beyond.
    void size(uint64_t n);
    // A size in the 8-byte form (0x01 and seven bytes).
    void size8(uint64_t n);
    // An unsigned integer element of exactly `width` bytes.
    void uint(uint32_t id, uint64_t v, size_t width);
    // An unsigned integer element of `width` bytes, or 8 when the value needs more.
    void wideUint(uint32_t id, uint64_t v, size_t width = 4);
    void binary(uint32_t id, const uint8_t* data, size_t n);
    void bytes(const uint8_t* data, size_t n);
    void zeros(size_t n);
    // Rewrites the 8-byte size written at `at`.
    void patchSize8(size_t at, uint64_t n);
    // Marks the cursor failed.
    void fail() { m_ok = false; }

    bool ok() const { return m_ok; }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }

private:
    uint8_t* room(size_t n);

    uint8_t* m_out;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_ok = true;
};

// Fixed layout of the header area (offsets from the file start).
constexpr uint64_t kMkvEbmlHeaderSize = 47;
constexpr uint64_t kMkvSegmentSizeOffset = 51;
constexpr uint64_t kMkvSegmentStart = 59;      // S
constexpr uint64_t kMkvSeekAreaSize = 500;     // seek head and its Void
constexpr uint64_t kMkvInfoSize = 62;
constexpr uint64_t kMkvHeaderAreaSize = 1000;  // S to the first cluster
// Tracks element with its 12-byte head, its entries and the Void behind them.
constexpr uint64_t kMkvTrackAreaSize = kMkvHeaderAreaSize - kMkvSeekAreaSize - kMkvInfoSize;
// The most the entries may take: the Void behind them needs its 9-byte head.
constexpr size_t kMkvTrackEntriesMax = size_t(kMkvTrackAreaSize) - 12 - 9;

// One track as the track list describes it.
struct MkvTrack
{
    static constexpr size_t kMaxPrivate = 512;

    bool video = true;
    uint8_t number = 1;
    const char* codecId = "";
    size_t codecIdLength = 0;  // bytes written, a terminating zero included if wanted
    uint8_t codecPrivate[kMaxPrivate] = {};
    size_t privateLength = 0;
    uint32_t frameRate = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t channels = 0;
    uint8_t bitDepth = 0;
    double samplingFrequency = 0;
};

// Each returns false when the buffer is too small.
bool writeEbmlHeader(EbmlCursor& out);
// Seek head naming Info, Tracks and Cues at their positions from S, filled
// to kMkvSeekAreaSize bytes with a Void.
bool writeSeekArea(EbmlCursor& out, uint64_t info, uint64_t tracks, uint64_t cues);
// `dateUtc`: nanoseconds since 2001-01-01.
bool writeSegmentInfo(EbmlCursor& out, int64_t dateUtc);
bool writeTrackEntry(EbmlCursor& out, const MkvTrack& track);
// Tracks ID and its 8-byte size.
bool writeTracksHead(EbmlCursor& out, uint64_t entries);
// A Void of `total` bytes (at least 9), its head and zeros.
bool writeVoid(EbmlCursor& out, uint64_t total);
// Cues ID and its 8-byte size.
bool writeCuesHead(EbmlCursor& out, uint64_t cues);
// Cluster ID, its 8-byte size and its Timecode element.
bool writeClusterHead(EbmlCursor& out, uint64_t timecode, uint64_t contentSize);
// Head of a SimpleBlock of `payload` bytes; the payload follows it.
bool writeSimpleBlockHead(EbmlCursor& out, size_t payload, uint8_t track, int16_t timecode, bool key);
// One CuePoint of track 1; `cluster` counted from S.
bool writeCuePoint(EbmlCursor& out, uint64_t time, uint64_t cluster, uint64_t relative);
// The AVC configuration record of the video track's CodecPrivate: one SPS
// and one PPS (none when its length is 0), 4-byte NAL unit lengths. When the
// record does not fit, nothing is written and the cursor fails.
bool writeAvcConfig(EbmlCursor& out, const uint8_t* sps, size_t spsLength, const uint8_t* pps, size_t ppsLength);

}  // namespace StreamPackage
}  // namespace Zolva
