// Matroska element readers that work on bytes the file analyzer has already
// read: the EBML number codings, the EBML header, the track list of a Tracks
// element, the seek list of a SeekHead and the block walker of a Cluster,
// which splits every block (laced or not) into its frames.
//
// Nothing here touches a file, and nothing reads past the length it is
// given: an element or lace that does not fit its parent ends the walk of
// that parent (blocks that do not fit are dropped).
#pragma once

#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamParser {

namespace MkvId {
enum : uint32_t {
    Ebml = 0x1A45DFA3,
    Segment = 0x18538067,
    SeekHead = 0x114D9B74,
    Tracks = 0x1654AE6B,
    Cluster = 0x1F43B675,
    Seek = 0x4DBB,
    SeekID = 0x53AB,
    SeekPosition = 0x53AC,
    TrackEntry = 0xAE,
    TrackNumber = 0xD7,
    TrackType = 0x83,
    CodecID = 0x86,
    Video = 0xE0,
    PixelWidth = 0xB0,
    PixelHeight = 0xBA,
    Audio = 0xE1,
    Channels = 0x9F,
    SamplingFrequency = 0xB5,
    BitDepth = 0x6264,
    CodecPrivate = 0x63A2,
    BlockGroup = 0xA0,
    Block = 0xA1,
    SimpleBlock = 0xA3,
};
} // namespace MkvId

// Length (1..8) of the EBML number starting with `first`; 0 when the byte
// has no length marker (it is 0).
int ebmlLength(uint8_t first);

// Element ID at bytes, its marker bit kept (the low 32 bits of longer IDs);
// 0 for a null pointer, a zero first byte or fewer than its bytes available.
uint32_t ReadElementID(const uint8_t* bytes, int64_t available);
// Data size at bytes: the length of the coding (1..8), or 0 for a null
// pointer, a zero first byte or fewer than its bytes available.
int ReadDataSize(const uint8_t* bytes, int64_t available, uint64_t* value);
// True when a data size of `length` bytes has all its value bits set: the
// size is unknown.
bool isUnknownSize(uint64_t value, int length);
// Signed lace-size difference: the data size minus 2^(7n-1) - 1.
int ReadSignedSize(const uint8_t* bytes, int64_t available, int64_t* value);

// One element header read within a buffer.
struct MkvElementHeader {
    uint32_t id = 0;
    int idLength = 0;
    int sizeLength = 0;
    uint64_t size = 0;
    bool unknownSize = false;
    int64_t headerLength() const { return idLength + sizeLength; }
};
// False when the header has no length marker or is cut by the buffer.
bool readElementHeader(const uint8_t* bytes, int64_t available, MkvElementHeader* header);

// Codec numbers the CodecID table gives (the parser's encode types).
enum : uint8_t {
    kMkvCodecNone = 0,
    kMkvCodecMpeg4 = 1,
    kMkvCodecH264 = 4,
    kMkvCodecPcm = 7,
    kMkvCodecAcm = 14,
    kMkvCodecAac = 26,
    kMkvCodecMp3 = 33,
};
uint8_t codecFromCodecId(const uint8_t* text, int64_t length);

// Big-endian unsigned value of up to 8 bytes (longer values keep their low
// 64 bits).
uint64_t readUnsignedBE(const uint8_t* bytes, int64_t length);

struct Track_INFO {
    uint8_t trackNumber;
    uint8_t trackType; // 1 video, 2 audio
    uint8_t codec;
    uint32_t height;
    uint32_t width;
    double samplingFrequency;
    uint32_t channels;
    uint32_t bitDepth;
    uint32_t codecPrivateSize;
    int64_t codecPrivatePosition; // from the start of the Tracks element
};

// The EBML header's children are walked; nothing of them is kept.
class CMKVEbmlHeader {
public:
    virtual ~CMKVEbmlHeader() = default;
    // Number of children walked.
    int Parse(const uint8_t* data, int64_t length);
};

class CMKVTrackObject {
public:
    virtual ~CMKVTrackObject() = default;
    // bytes: a whole Tracks element from its ID. 0; 3 when the bytes are no
    // Tracks element (nothing is read); 13 when a record cannot be stored.
    int ParseTrackEntries(const uint8_t* bytes, int64_t length);
    // The first track with that number, or a zero record.
    Track_INFO GetTrackInfo(uint8_t trackNumber) const;
    const std::vector<Track_INFO>& tracks() const { return m_tracks; }

private:
    void ParseTrackField(const MkvElementHeader& h, const uint8_t* data, int64_t length, Track_INFO& track);

    std::vector<Track_INFO> m_tracks;
};

// (SeekPosition, SeekID) pairs of SeekHeads, in the order read.
class CMKVSeekList {
public:
    void ParseSeekEntries(const uint8_t* data, int64_t length);
    // Position of the first pair with that ID (relative to the Segment's
    // data), or -1.
    int64_t FindSeekPosition(uint32_t id) const;

private:
    struct Pair {
        uint64_t position;
        uint32_t id;
    };
    std::vector<Pair> m_pairs;
};

// One frame of a block.
struct Rawdata {
    uint8_t trackNumber;
    bool simpleBlock; // else a Block of a BlockGroup
    bool keyFlag;     // SimpleBlock key flag
    uint32_t size;
    uint64_t offset;  // from the start of the Cluster's data
};

class CMKVClusterParser {
public:
    // Clears the records, then fills them from the Cluster's data. 0, or 13
    // when a record cannot be stored.
    int ParseClusterData(const uint8_t* data, int64_t length);
    // Block data of a BlockGroup or a SimpleBlock, `offset` from the
    // Cluster's data; records appended. A block whose layout does not fit
    // its bytes adds nothing.
    int ParseBlockGroup(const uint8_t* data, int64_t length, uint64_t offset);
    int ParseSimpleBlock(const uint8_t* data, int64_t length, uint64_t offset, bool simple = true);
    const std::vector<Rawdata>& records() const { return m_records; }

private:
    std::vector<Rawdata> m_records;
};

} // namespace StreamParser
} // namespace Zolva
