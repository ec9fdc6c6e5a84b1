#include "streampackage/avipacket/AviHeaderList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "streampackage/tool/AudioFormatTag.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr size_t kMainHeaderSize = 64;
constexpr size_t kVideoListSize = 1156;
constexpr size_t kAudioListBase = 1134;
constexpr size_t kOdmlSize = 268;
constexpr size_t kStreamHeaderSize = 64;
constexpr size_t kBitmapSize = 48;
constexpr size_t kWaveFormatBase = 26;
constexpr int64_t kFillerNoStreams = 4020;

constexpr int32_t kEncodeAac = 26;
constexpr uint16_t kTagAac = 0xFF;
constexpr uint16_t kTagPcm = 0x01;

// The handler and compression fourcc of a video encode type.
uint32_t videoHandler(int32_t encodeType)
{
    switch (encodeType) {
    case 2:
    case 4: return fourcc("H264");
    case 1: return fourcc("XVID");
    case 3: return fourcc("MJPG");
    case 12: return fourcc("hev1");
    default: return 0;
    }
}

// A part whose size differs from the planned one still goes out; the line
// tells which part broke the layout.
void checkSize(const char* format, size_t expected, size_t actual)
{
    if (expected != actual) {
        printf(format, int(expected), int(actual));
    }
}

uint32_t nonNegative(int32_t v)
{
    return v > 0 ? uint32_t(v) : 0;
}

}  // namespace

void AviSuperIndex::Start(uint32_t chunkId)
{
    m_fourcc = fourcc("JUNK");
    m_chunkId = chunkId;
    m_entries = 0;
}

bool AviSuperIndex::Add(const AviSuperIndexEntry& entry)
{
    if (m_entries >= kMaxEntries) {
        return false;
    }
    m_list[m_entries++] = entry;
    m_fourcc = fourcc("indx");
    return true;
}

void AviSuperIndex::Serialize(uint8_t* out) const
{
    std::memset(out, 0, kChunkSize);
    uint8_t* p = out;
    p += writeLE32(p, m_fourcc);
    p += writeLE32(p, 1024);      // cb stays at the chunk's room whatever is used
    p += writeLE16(p, 4);         // longs per entry
    p += writeLE8(p, 0);          // sub type
    p += writeLE8(p, 0);          // AVI_INDEX_OF_INDEXES
    p += writeLE32(p, m_entries);
    p += writeLE32(p, m_chunkId);
    p += 12;                      // reserved
    for (uint32_t i = 0; i < m_entries; ++i) {
        p += writeLE64(p, m_list[i].offset);
        p += writeLE32(p, m_list[i].size);
        p += writeLE32(p, m_list[i].duration);
    }
}

AviHeaderList::AviHeaderList()
{
    m_videoIndex.Start(fourcc("00dc"));
    m_audioIndex.Start(fourcc("01wb"));
}

int AviHeaderList::Begin(uint64_t headerOffset, AviWriteProc write, void* owner)
{
    if (!write) {
        return kSGNullArg;
    }
    *this = AviHeaderList();
    m_write = write;
    m_owner = owner;
    m_offset = headerOffset;
    m_filler = kFillerNoStreams;
    return kSGOk;
}

void AviHeaderList::SetupVideo(int32_t encodeType, int32_t width, int32_t height, int32_t frameRate)
{
    if (m_hasVideo) {
        return;
    }
    m_videoEncodeType = encodeType;
    m_width = width;
    m_height = height;
    m_frameRate = frameRate;
    m_videoIndex.Start(fourcc("00dc"));
    if (frameRate > 0) {
        m_microSecPerFrame = uint32_t(1000000 / frameRate);
    }
    ++m_streams;
    m_filler -= kVideoListSize;
    m_hasVideo = true;
}

void AviHeaderList::SetupAudio(int32_t encodeType, int32_t channels, int32_t bitsPerSample,
                               int32_t sampleRate, const uint8_t* extra, uint16_t extraLength)
{
    if (m_hasAudio || extraLength > sizeof(m_extra) || (extraLength && !extra)) {
        return;
    }
    m_formatTag = audioFormatTag(encodeType);
    m_audioEncodeType = encodeType;
    m_channels = channels;
    m_bitsPerSample = bitsPerSample;
    m_sampleRate = sampleRate;
    m_extraLength = extraLength;
    if (extraLength) {
        std::memcpy(m_extra, extra, extraLength);
    }
    m_audioIndex.Start(fourcc("01wb"));
    ++m_streams;
    m_filler -= int64_t(kAudioListBase + extraLength);
    m_hasAudio = true;
}

void AviHeaderList::UpdateStatistics(const SGFrameInfo& frame)
{
    const uint32_t length = nonNegative(frame.frame_size);
    if (frame.frame_type == 1) {
        ++m_videoFrames;
        m_videoBytes += length;
        m_largestVideo = std::max(m_largestVideo, length);
    } else if (frame.frame_type == 2) {
        uint32_t stored = length;
        if (frame.encode_type == kEncodeAac) {
            // Only an ADTS frame loses its header in the chunk.
            const bool adts = length >= 7 && frame.frame_pointer && frame.frame_pointer[0] == 0xFF &&
                              frame.frame_pointer[1] == 0xF1;
            stored = adts ? length - 7 : 0;
        }
        m_largestAudio = std::max(m_largestAudio, stored);
        ++m_audioFrames;
    }
    if (m_videoFrames) {
        // Bytes x rate overflows 32 bits from about 170 MB at 25 fps.
        const uint64_t perSecond = m_videoBytes * nonNegative(m_frameRate) / m_videoFrames;
        m_maxBytesPerSecond = uint32_t(std::min<uint64_t>(perSecond, 0xFFFFFFFFu));
    }
}

int AviHeaderList::AddSuperIndexEntry(int kind, const AviSuperIndexEntry* entry)
{
    if (!entry) {
        return kSGNullArg;
    }
    if (kind != 1 && kind != 2) {
        return kSGBadFrame;
    }
    AviSuperIndex& index = kind == 1 ? m_videoIndex : m_audioIndex;
    if (!index.Add(*entry)) {
        SP_LOG(kLogError, "Super index %s is full (%u entries), index chunk at %llu left out.\n",
               kind == 1 ? "00dc" : "01wb", unsigned(AviSuperIndex::kMaxEntries),
               static_cast<unsigned long long>(entry->offset));
        return kSGNoMemory;
    }
    if (kind == 1) {
        m_odmlFrames += entry->duration;
    }
    if (!m_odml) {
        m_odml = true;
        m_filler -= kOdmlSize;
    }
    return kSGOk;
}

size_t AviHeaderList::writeMainHeader(uint8_t* out) const
{
    uint8_t* p = out;
    p += writeLE32(p, fourcc("avih"));
    p += writeLE32(p, 56);
    p += writeLE32(p, m_microSecPerFrame);
    p += writeLE32(p, m_maxBytesPerSecond);
    p += writeLE32(p, 0);           // padding granularity
    p += writeLE32(p, 0x00000810);  // AVIF_HASINDEX | AVIF_ISINTERLEAVED
    p += writeLE32(p, m_videoFrames);
    p += writeLE32(p, 0);           // initial frames
    p += writeLE32(p, m_streams);
    p += writeLE32(p, std::max(m_largestVideo, m_largestAudio));
    p += writeLE32(p, uint32_t(m_width));
    p += writeLE32(p, uint32_t(m_height));
    std::memset(p, 0, 16);
    p += 16;
    return size_t(p - out);
}

size_t AviHeaderList::writeStreamHeader(uint8_t* out, bool video) const
{
    uint32_t scale = 1;
    uint32_t rate = nonNegative(m_frameRate);
    uint32_t sampleSize = 2;
    if (!video) {
        rate = nonNegative(m_sampleRate);
        if (m_formatTag == kTagAac) {
            scale = 1024;
            sampleSize = 0;
        } else {
            scale = m_formatTag == kTagPcm ? 2 : 1;
            rate *= scale;
        }
    }
    uint8_t* p = out;
    p += writeLE32(p, fourcc("strh"));
    p += writeLE32(p, 56);
    p += writeLE32(p, video ? fourcc("vids") : fourcc("auds"));
    p += writeLE32(p, video ? videoHandler(m_videoEncodeType) : 1);
    p += writeLE32(p, 0);   // flags
    p += writeLE16(p, 0);   // priority
    p += writeLE16(p, 0);   // language
    p += writeLE32(p, 0);   // initial frames
    p += writeLE32(p, scale);
    p += writeLE32(p, rate);
    p += writeLE32(p, 0);   // start
    if (video) {
        p += writeLE32(p, m_videoFrames);
        p += writeLE32(p, m_videoFrames ? m_largestVideo : 0x100000);
    } else {
        p += writeLE32(p, m_audioFrames);
        p += writeLE32(p, m_audioFrames ? m_largestAudio : 0x3000);
    }
    p += writeLE32(p, 0xFFFFFFFF);  // quality
    p += writeLE32(p, sampleSize);
    p += writeLE16(p, 0);
    p += writeLE16(p, 0);
    p += writeLE16(p, uint16_t(m_width));
    p += writeLE16(p, uint16_t(m_height));
    return size_t(p - out);
}

size_t AviHeaderList::writeVideoList(uint8_t* out) const
{
    uint8_t* p = out;
    p += writeLE32(p, fourcc("LIST"));
    p += writeLE32(p, uint32_t(kVideoListSize - 8));
    p += writeLE32(p, fourcc("strl"));
    size_t n = writeStreamHeader(p, true);
    checkSize("WriteStreamHeader Error! StreamHeader Size = %d, Actual Size = %d \n", kStreamHeaderSize, n);
    p += n;

    uint8_t* bitmap = p;
    p += writeLE32(p, fourcc("strf"));
    p += writeLE32(p, 40);
    p += writeLE32(p, 40);
    p += writeLE32(p, uint32_t(m_width));
    p += writeLE32(p, uint32_t(m_height));
    p += writeLE16(p, 1);   // planes
    p += writeLE16(p, 24);  // bit count
    p += writeLE32(p, videoHandler(m_videoEncodeType));
    p += writeLE32(p, uint32_t(uint64_t(nonNegative(m_width)) * nonNegative(m_height) * 3));
    std::memset(p, 0, 16);
    p += 16;
    checkSize("WriteBitmapInfo Error! Bitmap Size = %d, Actual Size = %d \n", kBitmapSize, size_t(p - bitmap));

    m_videoIndex.Serialize(p);
    p += AviSuperIndex::kChunkSize;
    return size_t(p - out);
}

size_t AviHeaderList::writeAudioList(uint8_t* out) const
{
    uint8_t* p = out;
    p += writeLE32(p, fourcc("LIST"));
    p += writeLE32(p, uint32_t(kAudioListBase - 8 + m_extraLength));
    p += writeLE32(p, fourcc("strl"));
    size_t n = writeStreamHeader(p, false);
    checkSize("WriteStreamHeader Error! StreamHeader Size = %d, Actual Size = %d \n", kStreamHeaderSize, n);
    p += n;

    const uint32_t channels = uint32_t(m_channels);
    uint16_t blockAlign = uint16_t(uint32_t(m_bitsPerSample) / 8 * channels);
    if (m_formatTag == kTagAac) {
        blockAlign = uint16_t(channels * 768);
    } else if (m_formatTag == 0x06 || m_formatTag == 0x07) {
        blockAlign = uint16_t(channels);
    }
    uint8_t* wave = p;
    p += writeLE32(p, fourcc("strf"));
    p += writeLE32(p, 18u + m_extraLength);
    p += writeLE16(p, m_formatTag);
    p += writeLE16(p, uint16_t(m_channels));
    p += writeLE32(p, uint32_t(m_sampleRate));
    p += writeLE32(p, uint32_t(m_sampleRate) * uint32_t(m_bitsPerSample) / 8);
    p += writeLE16(p, blockAlign);
    p += writeLE16(p, uint16_t(m_bitsPerSample));
    p += writeLE16(p, m_extraLength);
    if (m_extraLength) {
        std::memcpy(p, m_extra, m_extraLength);
        p += m_extraLength;
    }
    checkSize("WriteWaveformat Error! WaveFormat Size = %d, Actual Size = %d \n",
              kWaveFormatBase + m_extraLength, size_t(p - wave));

    m_audioIndex.Serialize(p);
    p += AviSuperIndex::kChunkSize;
    return size_t(p - out);
}

size_t AviHeaderList::writeOdml(uint8_t* out) const
{
    uint8_t* p = out;
    p += writeLE32(p, fourcc("LIST"));
    p += writeLE32(p, 260);
    p += writeLE32(p, fourcc("odml"));
    p += writeLE32(p, fourcc("dmlh"));
    p += writeLE32(p, 248);
    p += writeLE32(p, m_odmlFrames);
    std::memset(p, 0, 244);
    p += 244;
    return size_t(p - out);
}

size_t AviHeaderList::writeJunk(uint8_t* out) const
{
    const uint32_t filler = uint32_t(std::max<int64_t>(m_filler, 0));
    uint8_t* p = out;
    p += writeLE32(p, fourcc("JUNK"));
    p += writeLE32(p, filler);
    std::memset(p, 0, filler);
    p += filler;
    return size_t(p - out);
}

uint32_t AviHeaderList::Write()
{
    uint8_t* p = m_serial;
    p += writeLE32(p, fourcc("LIST"));
    p += writeLE32(p, kListTotal - 8);
    p += writeLE32(p, fourcc("hdrl"));
    size_t n = writeMainHeader(p);
    checkSize("WriteMainHeader Error! MainHeader Size = %d, Actual Size = %d \n", kMainHeaderSize, n);
    p += n;
    if (m_hasVideo) {
        n = writeVideoList(p);
        checkSize("WriteVideoStreamList Error! VideoStream Size = %d, Actual Size = %d \n", kVideoListSize, n);
        p += n;
    }
    if (m_hasAudio) {
        n = writeAudioList(p);
        checkSize("WriteAudioStreamList Error! AudioStream Size = %d, Actual Size = %d \n",
                  kAudioListBase + m_extraLength, n);
        p += n;
    }
    if (m_odml) {
        p += writeOdml(p);
    }
    const size_t before = size_t(p - m_serial);
    n = writeJunk(p);
    checkSize("WriteJunk Error! Junk Size = %d, Actual Size = %d \n", size_t(8 + std::max<int64_t>(m_filler, 0)), n);
    p += n;
    checkSize("WriteHeaderList Error! HeaderList Size = %d, Actual Size = %d \n", kListTotal, before + n);
    if (!m_write) {
        return 0;
    }
    const uint32_t length = uint32_t(p - m_serial);
    return m_write(m_serial, length, uint32_t(m_offset), uint32_t(m_offset >> 32), m_owner);
}

}  // namespace StreamPackage
}  // namespace Zolva
