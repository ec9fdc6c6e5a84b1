// AviHeaderList: the "hdrl" list of the AVI writer (main header, one stream
// list per stream with its OpenDML super index, the OpenDML header and a
// filler), kept at exactly 4104 bytes so that the movie data behind it never
// moves, and the frame statistics its values come from. Written through the
// AVI writer's positioned-write callback; owns nothing of the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

struct SGFrameInfo;

// The positioned write of the AVI writer: (bytes, length, offset low and high
// 32 bits, writer); returns the bytes taken.
typedef uint32_t (*AviWriteProc)(const uint8_t* data, uint32_t length, uint32_t positionLow,
                                 uint32_t positionHigh, void* writer);

// One entry of a super index: a standard index chunk of one RIFF list.
struct AviSuperIndexEntry
{
    uint64_t offset;    // file offset of the "ix0N" chunk
    uint32_t size;      // its length with its 8-byte header
    uint32_t duration;  // its entry count
};

// The OpenDML index of indexes of one stream, written as a 1032-byte chunk
// ("JUNK" until the first entry, "indx" after).
class AviSuperIndex
{
public:
    static constexpr size_t kChunkSize = 1032;
    static constexpr uint32_t kMaxEntries = 62;  // what the chunk has room for

    void Start(uint32_t chunkId);
    // False when the chunk is full; the entry is not kept then.
    bool Add(const AviSuperIndexEntry& entry);
    uint32_t Entries() const { return m_entries; }
    // kChunkSize bytes.
    void Serialize(uint8_t* out) const;

private:
    uint32_t m_fourcc = 0;
    uint32_t m_chunkId = 0;
    uint32_t m_entries = 0;
    AviSuperIndexEntry m_list[kMaxEntries] = {};
};

class AviHeaderList
{
public:
    static constexpr uint32_t kListTotal = 4104;

    AviHeaderList();

    // Defaults of a list without streams; 6 for a null callback.
    int Begin(uint64_t headerOffset, AviWriteProc write, void* owner);
    // Each stream is set up once; later calls change nothing.
    void SetupVideo(int32_t encodeType, int32_t width, int32_t height, int32_t frameRate);
    // `extraLength` above 256 is refused (no audio stream then).
    void SetupAudio(int32_t encodeType, int32_t channels, int32_t bitsPerSample, int32_t sampleRate,
                    const uint8_t* extra, uint16_t extraLength);
    // After every frame the writer stores.
    void UpdateStatistics(const SGFrameInfo& frame);
    // kind 1 video, 2 audio: 0; 6 for a null entry, 3 for another kind, 4 when
    // the stream's super index is full (logged; the entry is dropped).
    int AddSuperIndexEntry(int kind, const AviSuperIndexEntry* entry);
    // Serialises the list and hands its kListTotal bytes to the callback at
    // the header offset; returns the bytes taken.
    uint32_t Write();

    uint32_t ListTotal() const { return kListTotal; }
    bool HasVideo() const { return m_hasVideo; }
    bool HasAudio() const { return m_hasAudio; }
    uint32_t TotalFramesOdml() const { return m_odmlFrames; }
    uint32_t MaxBytesPerSecond() const { return m_maxBytesPerSecond; }

private:
    size_t writeMainHeader(uint8_t* out) const;
    size_t writeVideoList(uint8_t* out) const;
    size_t writeAudioList(uint8_t* out) const;
    size_t writeOdml(uint8_t* out) const;
    size_t writeJunk(uint8_t* out) const;
    size_t writeStreamHeader(uint8_t* out, bool video) const;

    AviWriteProc m_write = nullptr;
    void* m_owner = nullptr;
    uint64_t m_offset = 12;
    bool m_odml = false;
    bool m_hasVideo = false;
    bool m_hasAudio = false;

    int32_t m_videoEncodeType = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_frameRate = 0;
    uint32_t m_videoFrames = 0;
    uint64_t m_videoBytes = 0;  // only feeds the rate: kept wide for files past 4 GiB
    uint32_t m_largestVideo = 0;

    int32_t m_audioEncodeType = 0;
    int32_t m_sampleRate = 0;
    int32_t m_bitsPerSample = 0;
    int32_t m_channels = 0;
    uint32_t m_audioFrames = 0;
    uint32_t m_largestAudio = 0;
    uint16_t m_formatTag = 0;
    uint8_t m_extra[256] = {};
    uint16_t m_extraLength = 0;

    uint32_t m_microSecPerFrame = 0;
    uint32_t m_maxBytesPerSecond = 0;
    uint32_t m_streams = 0;
    uint32_t m_odmlFrames = 0;
    int64_t m_filler = 0;

    AviSuperIndex m_videoIndex;
    AviSuperIndex m_audioIndex;
    uint8_t m_serial[kListTotal] = {};
};

}  // namespace StreamPackage
}  // namespace Zolva
