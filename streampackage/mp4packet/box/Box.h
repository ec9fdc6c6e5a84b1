// CBox: base of the boxes in which the MP4 writer keeps everything it writes
// outside the media data, with the records the writer feeds the tree (track
// parameters at set-up, one sample record per written sample) and the
// big-endian appenders every box writes its content with.
//
// A box owns its children; it borrows the bytes of the records it is given.
// The tree is used under the writer's lock, one call at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

class CSGBuffer;

// File variants; the writer picks one per file type.
enum : int32_t {
    kMp4Variant = 0,      // MP4 and 3GP
    kMovVariant = 1,
    kMp464Variant = 2,    // 64-bit chunk offsets and media data size
    kMov64Variant = 3,
    kNoSeekVariant = 4,   // one media data box per sample
    kNoSeekVariant2 = 5,  // as 4; no file type produces it
    kWaveInnerVariant = 6,  // the sound entry inside a QuickTime `wave`
};

inline bool isMovVariant(int32_t v) { return v == kMovVariant || v == kMov64Variant; }
inline bool is64BitVariant(int32_t v) { return v == kMp464Variant || v == kMov64Variant; }
inline bool isNoSeekVariant(int32_t v) { return v == kNoSeekVariant || v == kNoSeekVariant2; }

enum : int32_t { kTrackVideo = 1, kTrackAudio = 2, kTrackData = 3 };

// Box type indexes: the position of the box's four characters in the type
// table (Box.cpp).
enum BoxType : uint32_t {
    kBoxFtyp = 1, kBoxMdat = 2, kBoxMoov = 3, kBoxFree = 4, kBoxMvhd = 6, kBoxTrak = 7,
    kBoxTkhd = 8, kBoxMdia = 9, kBoxMdhd = 10, kBoxHdlr = 11, kBoxMinf = 12, kBoxVmhd = 13,
    kBoxSmhd = 14, kBoxDinf = 15, kBoxStbl = 16, kBoxStsd = 17, kBoxStts = 18, kBoxStsz = 19,
    kBoxStsc = 20, kBoxStss = 21, kBoxStco = 22, kBoxDref = 23, kBoxUrl = 24, kBoxAvc1 = 26,
    kBoxAvcC = 27, kBoxMp4v = 28, kBoxMp4a = 29, kBoxEsds = 30, kBoxZvav = 31, kBoxJpeg = 32,
    kBoxWave = 33, kBoxFrma = 34, kBoxCo64 = 35, kBoxHev1 = 36, kBoxHvcC = 37,
};

// Track set-up; the track type says which half counts. The video half comes
// from the first key frame, whose bytes the sample entry takes its decoder
// configuration from.
struct Mp4VideoParams
{
    const uint8_t* frame = nullptr;
    uint32_t frameLength = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t encodeType = 0;
};

struct Mp4AudioParams
{
    int32_t encodeType = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
};

struct Mp4TrackParams
{
    Mp4VideoParams video;
    Mp4AudioParams audio;
};

// One sample. Boxes may move `data` on and shorten `size` (an ADTS header
// comes off); the writer stores what the record holds afterwards.
struct Mp4Sample
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t subType = 0;    // descriptor sub type
    int32_t frameRate = 0;  // video samples; 0 otherwise
    uint64_t offset = 0;    // in the file, of the sample's first byte
};

// InputSample results.
enum : int {
    kSampleTaken = 0,
    kSampleNoRoom = -1,  // a table could not grow; nothing was recorded
};

class CBox
{
public:
    CBox(uint32_t type, int32_t variant) : m_type(type), m_variant(variant) {}
    virtual ~CBox() = default;
    CBox(const CBox&) = delete;
    CBox& operator=(const CBox&) = delete;

    // Track set-up (or, for `free` and `mvhd`, a number and no parameters).
    virtual int Init(int32_t trackType, const Mp4TrackParams* params);
    // A sample of the track (or, for `mdat`, its size and no record).
    virtual int InputSample(int64_t trackOrSize, Mp4Sample* sample);
    // Recomputes the content size (containers: their children first); returns
    // the total size.
    virtual uint32_t CalcSize();
    // Header and content; the bytes appended, 0 without a buffer.
    virtual uint32_t Write(CSGBuffer* buffer);
    virtual uint32_t GetSize() { return m_totalSize; }
    virtual uint32_t WriteHeader(CSGBuffer* buffer);
    virtual uint32_t WriteData(CSGBuffer* buffer);

protected:
    uint32_t m_contentSize = 0;
    bool m_setUp = false;
    uint32_t m_totalSize = 8;
    uint32_t m_type;
    int32_t m_variant;
};

// Appenders: each returns the bytes appended, 0 when the buffer could not
// grow (the box's size check then reports the shortfall).
uint32_t put8(CSGBuffer* b, uint8_t v);
uint32_t put16(CSGBuffer* b, uint16_t v);
uint32_t put24(CSGBuffer* b, uint32_t v);
uint32_t put32(CSGBuffer* b, uint32_t v);
uint32_t put64(CSGBuffer* b, uint64_t v);
uint32_t putBytes(CSGBuffer* b, const void* bytes, size_t n);
uint32_t putZeros(CSGBuffer* b, size_t n);
uint32_t putFourcc(CSGBuffer* b, const char* code);  // four characters
// The 3x3 matrix of the movie and track headers (identity), 36 bytes.
uint32_t putMatrix(CSGBuffer* b);

// Prints the size-check line of a box whose content came out `written`
// bytes long instead of `expected`.
void reportSizeMismatch(uint32_t type, uint32_t written, uint32_t expected);

// Creation and modification time of the headers: seconds since 1904, kept
// to 32 bits.
uint32_t boxTime();

// Growable table of the sample tables: starts with room for 2048 entries and
// doubles. Room is made before anything is recorded, so a table that cannot
// grow holds nothing that the others lack.
template <typename T>
class CBoxTable
{
public:
    CBoxTable() = default;
    ~CBoxTable() { delete[] m_entries; }
    CBoxTable(const CBoxTable&) = delete;
    CBoxTable& operator=(const CBoxTable&) = delete;

    bool makeRoom();           // room for one more entry
    void push(T v) { m_entries[m_count++] = v; }  // after makeRoom
    uint32_t count() const { return m_count; }
    T at(uint32_t i) const { return m_entries[i]; }

private:
    T* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

extern template class CBoxTable<uint32_t>;
extern template class CBoxTable<uint64_t>;

}  // namespace StreamPackage
}  // namespace Zolva
