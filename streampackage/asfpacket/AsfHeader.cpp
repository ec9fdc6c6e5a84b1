#include "streampackage/asfpacket/AsfHeader.h"

#include <cstring>

#include "streampackage/tool/ByteWriter.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// GUIDs as they lie in the file: the first three groups of their text
// little-endian, the last two as written.
enum AsfGuid {
    kGuidHeader,
    kGuidFileProperties,
    kGuidFileId,
    kGuidHeaderExtension,
    kGuidReserved1,
    kGuidLanguageList,
    kGuidExtendedStreamProperties,
    kGuidPadding,
    kGuidStreamProperties,
    kGuidVideoMedia,
    kGuidNoErrorCorrection,
    kGuidAudioMedia,
    kGuidAudioSpread,
    kGuidData,
    kGuidSimpleIndex,
};

const uint8_t kGuids[][16] = {
    // 75B22630-668E-11CF-A6D9-00AA0062CE6C
    {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C},
    // 8CABDCA1-A947-11CF-8EE4-00C00C205365
    {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65},
    // DF608C92-71EA-43FE-8104-2251D394F39D, the one file ID of every file
    {0x92, 0x8C, 0x60, 0xDF, 0xEA, 0x71, 0xFE, 0x43, 0x81, 0x04, 0x22, 0x51, 0xD3, 0x94, 0xF3, 0x9D},
    // 5FBF03B5-A92E-11CF-8EE3-00C00C205365
    {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65},
    // ABD3D211-A9BA-11CF-8EE6-00C00C205365
    {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65},
    // 7C4346A9-EFE0-4BFC-B229-393EDE415C85
    {0xA9, 0x46, 0x43, 0x7C, 0xE0, 0xEF, 0xFC, 0x4B, 0xB2, 0x29, 0x39, 0x3E, 0xDE, 0x41, 0x5C, 0x85},
    // 14E6A5CB-C672-4332-8399-A96952065B5A
    {0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43, 0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A},
    // 1806D474-CADF-4509-A4BA-9AABCB96AAE8
    {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45, 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8},
    // B7DC0791-A9B7-11CF-8EE6-00C00C205365
    {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65},
    // BC19EFC0-5B4D-11CF-A8FD-00805F5C442B
    {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B},
    // 20FB5700-5B55-11CF-A8FD-00805F5C442B
    {0x00, 0x57, 0xFB, 0x20, 0x55, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B},
    // F8699E40-5B4D-11CF-A8FD-00805F5C442B
    {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B},
    // BFC3CD50-618F-11CF-8BB2-00AA00B4E220
    {0x50, 0xCD, 0xC3, 0xBF, 0x8F, 0x61, 0xCF, 0x11, 0x8B, 0xB2, 0x00, 0xAA, 0x00, 0xB4, 0xE2, 0x20},
    // 75B22636-668E-11CF-A6D9-00AA0062CE6C
    {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C},
    // 33000890-E5B1-11CF-89F4-00A0C90349CB
    {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB},
};

constexpr uint32_t kLanguageListSize = 39;
constexpr uint32_t kExtendedStreamSize = 88;
constexpr uint32_t kVideoStreamBase = 129;  // without codec data
constexpr uint32_t kAudioStreamSize = 116;
constexpr uint32_t kFilePropertiesSize = 104;
constexpr uint32_t kHeaderObjectHeader = 30;
constexpr uint32_t kHeaderExtensionHeader = 46;
constexpr uint32_t kMaximumBitrate = 1511712;
constexpr uint64_t kIndexInterval = 10000000;  // one second in 100 ns
constexpr uint32_t kIndexMaxPacketCount = 41960;

struct Put
{
    uint8_t* p;

    void guid(AsfGuid g) { p += writeCopy16(p, kGuids[g]); }
    void u8(uint8_t v) { p += writeLE8(p, v); }
    void u16(uint16_t v) { p += writeLE16(p, v); }
    void u32(uint32_t v) { p += writeLE32(p, v); }
    void u64(uint64_t v) { p += writeLE64(p, v); }
    void zeros(size_t n)
    {
        std::memset(p, 0, n);
        p += n;
    }
    void bytes(const uint8_t* b, size_t n)
    {
        std::memcpy(p, b, n);
        p += n;
    }
};

uint32_t videoStreamSize(const AsfHeader& h)
{
    return h.hasVideo ? kVideoStreamBase + h.video.codecDataLength : 0;
}

uint32_t audioStreamSize(const AsfHeader& h)
{
    return h.hasAudio ? kAudioStreamSize : 0;
}

void putVideoStream(Put& out, const AsfVideoStream& v)
{
    const uint32_t codec = v.codecDataLength;
    out.guid(kGuidStreamProperties);
    out.u64(kVideoStreamBase + codec);
    out.guid(kGuidVideoMedia);
    out.guid(kGuidNoErrorCorrection);
    out.u64(0);            // time offset
    out.u32(51 + codec);   // type-specific data
    out.u32(0);            // error correction data
    out.u16(1);            // stream number 1
    out.u32(0);
    out.u32(uint32_t(v.width));
    out.u32(uint32_t(v.height));
    out.u8(2);
    out.u16(uint16_t(40 + codec));
    // BITMAPINFOHEADER
    out.u32(40 + codec);
    out.u32(uint32_t(v.width));
    out.u32(uint32_t(v.height));
    out.u16(1);
    out.u16(24);
    out.u32(v.compression);
    out.zeros(20);
    out.bytes(v.codecData, codec);
}

void putAudioStream(Put& out, const AsfAudioStream& a)
{
    out.guid(kGuidStreamProperties);
    out.u64(kAudioStreamSize);
    out.guid(kGuidAudioMedia);
    out.guid(kGuidAudioSpread);
    out.u64(0);   // time offset
    out.u32(30);  // type-specific data
    out.u32(8);   // error correction data
    out.u16(2);   // stream number 2
    out.u32(0);
    // WAVEFORMATEX with the AAC configuration as its extra bytes
    uint16_t blockAlign = uint16_t(a.bitsPerSample / 8 * a.channels);
    if (a.formatTag == 6 || a.formatTag == 7) {
        blockAlign = a.channels;
    } else if (a.formatTag == 0xFF) {
        blockAlign = uint16_t(a.channels * 768);
    }
    out.u16(a.formatTag);
    out.u16(a.channels);
    out.u32(a.sampleRate);
    out.u32(uint32_t(uint64_t(a.channels) * a.sampleRate * a.bitsPerSample / 8));
    out.u16(blockAlign);
    out.u16(a.bitsPerSample);
    out.u16(2);
    out.bytes(a.aacConfig, 2);
    out.zeros(10);
    // audio spread: span 1, virtual packet and chunk 0x800, one byte of silence
    out.u8(1);
    out.u16(0x800);
    out.u16(0x800);
    out.u16(1);
    out.u8(0);
}

void putExtendedStream(Put& out, int64_t timePerFrame)
{
    out.guid(kGuidExtendedStreamProperties);
    out.u64(kExtendedStreamSize);
    out.u64(0);  // start time
    out.u64(0);  // end time
    out.zeros(7 * 4);  // bit rates, buffer sizes, fullness, maximum object size
    out.u32(2);  // flags
    out.u16(1);  // stream number
    out.u16(0);  // language index
    out.u64(uint64_t(timePerFrame));
    out.u16(0);  // stream names
    out.u16(0);  // payload extension systems
}

}  // namespace

void AsfHeader::writePreamble(uint8_t* dst) const
{
    const uint32_t streams = videoStreamSize(*this) + audioStreamSize(*this);
    const uint32_t extension = uint32_t(kAsfHeaderSize) - kHeaderObjectHeader - kFilePropertiesSize - streams;
    const uint32_t padding = extension - kHeaderExtensionHeader - kLanguageListSize -
                             (hasVideo ? kExtendedStreamSize : 0);
    Put out{dst};
    out.guid(kGuidHeader);
    out.u64(kAsfHeaderSize);
    out.u32(2 + (hasVideo ? 1 : 0) + (hasAudio ? 1 : 0));
    out.u8(1);
    out.u8(2);

    out.guid(kGuidFileProperties);
    out.u64(kFilePropertiesSize);
    out.guid(kGuidFileId);
    out.u64(fileSize);
    out.u64(creationDate);
    out.u64(dataPackets);
    out.u64(playDuration);
    out.u64(sendDuration);
    out.u64(0);  // preroll
    out.u32(flags);
    out.u32(uint32_t(kAsfPacketSize));
    out.u32(uint32_t(kAsfPacketSize));
    out.u32(kMaximumBitrate);

    out.guid(kGuidHeaderExtension);
    out.u64(extension);
    out.guid(kGuidReserved1);
    out.u16(6);
    out.u32(extension - kHeaderExtensionHeader);
    out.guid(kGuidLanguageList);
    out.u64(kLanguageListSize);
    out.u16(1);
    out.u8(12);
    for (const char c : {'z', 'h', '-', 'c', 'n', '\0'}) {
        out.u16(uint16_t(c));
    }
    if (hasVideo) {
        putExtendedStream(out, video.timePerFrame);
    }
    out.guid(kGuidPadding);
    out.u64(padding);
    out.zeros(padding - 24);

    if (hasVideo) {
        putVideoStream(out, video);
    }
    if (hasAudio) {
        putAudioStream(out, audio);
    }

    out.guid(kGuidData);
    out.u64(dataObjectSize);
    out.guid(kGuidFileId);
    out.u64(totalDataPackets);
    out.u16(0x0101);
}

std::vector<uint8_t> AsfHeader::simpleIndex() const
{
    std::vector<uint8_t> bytes(kAsfIndexHeaderSize + kAsfIndexEntrySize * index.size());
    Put out{bytes.data()};
    out.guid(kGuidSimpleIndex);
    out.u64(bytes.size());
    out.guid(kGuidFileId);
    out.u64(kIndexInterval);
    out.u32(kIndexMaxPacketCount);
    out.u32(uint32_t(index.size()));
    for (const AsfIndexEntry& e : index) {
        out.u32(e.packet);
        out.u16(e.count);
    }
    return bytes;
}

}  // namespace StreamPackage
}  // namespace Zolva
