#include "streampackage/mkvpacket/MkvElements.h"

#include <cstring>

#include "streampackage/tool/ByteWriter.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kSeekId = 0x53AB;
constexpr uint32_t kSeekPosition = 0x53AC;
constexpr uint32_t kVoid = 0xEC;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr char kApplication[] = "Lavf55.33.100";

size_t bytesOf(uint64_t v)
{
    size_t n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) {
        ++n;
    }
    return n;
}

// An element whose content was serialised apart: ID, short size, content.
void nested(EbmlCursor& out, uint32_t id, const uint8_t* content, const EbmlCursor& inner)
{
    if (!inner.ok()) {
        out.fail();
        return;
    }
    out.id(id);
    out.size(inner.length());
    out.bytes(content, inner.length());
}

}  // namespace

uint8_t* EbmlCursor::room(size_t n)
{
    if (!m_ok || n > m_capacity - m_length) {
        m_ok = false;
        return nullptr;
    }
    uint8_t* p = m_out + m_length;
    m_length += n;
    return p;
}

void EbmlCursor::id(uint32_t id)
{
    const size_t n = bytesOf(id);
    if (uint8_t* p = room(n)) {
        for (size_t i = 0; i < n; ++i) {
            p[i] = uint8_t(id >> (8 * (n - 1 - i)));
        }
    }
}

void EbmlCursor::size(uint64_t n)
{
    size_t width = 0;
    if (n <= 126) {
        width = 1;
    } else if (n <= 16382) {
        width = 2;
    } else if (n <= 0x1FFFFE) {
        width = 3;
    } else if (n <= 0xFFFFFFE) {
        width = 4;
    } else {
        size8(n);
        return;
    }
    if (uint8_t* p = room(width)) {
        const uint64_t coded = n | (uint64_t(0x80) << (7 * (width - 1)));
        for (size_t i = 0; i < width; ++i) {
            p[i] = uint8_t(coded >> (8 * (width - 1 - i)));
        }
    }
}

void EbmlCursor::size8(uint64_t n)
{
    if (uint8_t* p = room(8)) {
        writeBE64(p, (uint64_t(1) << 56) | (n & 0x00FFFFFFFFFFFFFFull));
    }
}

void EbmlCursor::uint(uint32_t id, uint64_t v, size_t width)
{
    this->id(id);
    size(width);
    if (uint8_t* p = room(width)) {
        for (size_t i = 0; i < width; ++i) {
            p[i] = uint8_t(v >> (8 * (width - 1 - i)));
        }
    }
}

void EbmlCursor::wideUint(uint32_t id, uint64_t v, size_t width)
{
    uint(id, v, bytesOf(v) > width ? 8 : width);
}

void EbmlCursor::binary(uint32_t id, const uint8_t* data, size_t n)
{
    this->id(id);
    size(n);
    bytes(data, n);
}

void EbmlCursor::bytes(const uint8_t* data, size_t n)
{
    uint8_t* p = room(n);
    if (p && n) {
        std::memcpy(p, data, n);
    }
}

void EbmlCursor::zeros(size_t n)
{
    if (uint8_t* p = room(n)) {
        std::memset(p, 0, n);
    }
}

void EbmlCursor::patchSize8(size_t at, uint64_t n)
{
    if (m_ok && at + 8 <= m_length) {
        writeBE64(m_out + at, (uint64_t(1) << 56) | (n & 0x00FFFFFFFFFFFFFFull));
    }
}

bool writeEbmlHeader(EbmlCursor& out)
{
    out.id(0x1A45DFA3);
    out.size8(35);
    out.uint(0x4286, 1, 1);  // EBMLVersion
    out.uint(0x42F7, 1, 1);  // EBMLReadVersion
    out.uint(0x42F2, 4, 1);  // EBMLMaxIDLength
    out.uint(0x42F3, 8, 1);  // EBMLMaxSizeLength
    out.binary(0x4282, reinterpret_cast<const uint8_t*>("matroska"), 8);
    out.uint(0x4287, 4, 1);  // DocTypeVersion
    out.uint(0x4285, 2, 1);  // DocTypeReadVersion
    return out.ok();
}

bool writeSeekArea(EbmlCursor& out, uint64_t info, uint64_t tracks, uint64_t cues)
{
    const size_t start = out.length();
    uint8_t seeks[96];
    EbmlCursor list(seeks, sizeof(seeks));
    const struct {
        uint32_t id;
        uint64_t position;
    } entries[] = {{kInfo, info}, {kTracks, tracks}, {kCues, cues}};
    for (const auto& e : entries) {
        uint8_t seek[32];
        EbmlCursor entry(seek, sizeof(seek));
        entry.uint(kSeekId, e.id, 4);
        entry.wideUint(kSeekPosition, e.position);
        nested(list, kSeek, seek, entry);
    }
    nested(out, kSeekHead, seeks, list);
    const size_t used = out.length() - start;
    if (!out.ok() || used + 9 > kMkvSeekAreaSize) {
        out.fail();
        return false;
    }
    return writeVoid(out, kMkvSeekAreaSize - used);
}

bool writeSegmentInfo(EbmlCursor& out, int64_t dateUtc)
{
    const size_t start = out.length();
    out.id(kInfo);
    out.size8(0);
    out.uint(0x2AD7B1, 1000000, 3);  // TimecodeScale: milliseconds
    out.uint(0x4461, uint64_t(dateUtc), 8);
    out.binary(0x4D80, reinterpret_cast<const uint8_t*>(kApplication), sizeof(kApplication) - 1);
    out.binary(0x5741, reinterpret_cast<const uint8_t*>(kApplication), sizeof(kApplication) - 1);
    out.patchSize8(start + 4, out.length() - start - 12);
    return out.ok();
}

bool writeTrackEntry(EbmlCursor& out, const MkvTrack& t)
{
    const size_t start = out.length();
    out.id(0xAE);
    out.size8(0);
    out.uint(0xD7, t.number, 1);    // TrackNumber
    out.uint(0x73C5, t.number, 1);  // TrackUID
    if (!t.video) {
        out.uint(0x9C, 0, 1);       // FlagLacing
    }
    out.uint(0x83, t.video ? 1 : 2, 1);  // TrackType
    out.binary(0x86, reinterpret_cast<const uint8_t*>(t.codecId), t.codecIdLength);
    if (t.video) {
        out.uint(0x23E383, t.frameRate ? 1000000000u / t.frameRate : 0, 4);  // DefaultDuration
    }
    out.binary(0x22B59C, reinterpret_cast<const uint8_t*>("und"), 3);  // Language
    out.binary(0x63A2, t.codecPrivate, t.privateLength);
    if (t.video) {
        out.id(0xE0);
        out.size(8);
        out.uint(0xB0, t.width, 2);
        out.uint(0xBA, t.height, 2);
    } else {
        uint8_t rate[8];
        writeBEDouble(rate, t.samplingFrequency);
        out.id(0xE1);
        out.size(17);
        out.binary(0xB5, rate, sizeof(rate));
        out.uint(0x9F, t.channels, 1);
        out.uint(0x6264, t.bitDepth, 1);
    }
    out.patchSize8(start + 1, out.length() - start - 9);
    return out.ok();
}

bool writeTracksHead(EbmlCursor& out, uint64_t entries)
{
    out.id(kTracks);
    out.size8(entries);
    return out.ok();
}

bool writeVoid(EbmlCursor& out, uint64_t total)
{
    if (total < 9) {
        out.fail();
        return false;
    }
    out.id(kVoid);
    out.size8(total - 9);
    out.zeros(size_t(total - 9));
    return out.ok();
}

bool writeCuesHead(EbmlCursor& out, uint64_t cues)
{
    out.id(kCues);
    out.size8(cues);
    return out.ok();
}

bool writeClusterHead(EbmlCursor& out, uint64_t timecode, uint64_t contentSize)
{
    out.id(kCluster);
    out.size8(contentSize);
    out.wideUint(0xE7, timecode);
    return out.ok();
}

bool writeSimpleBlockHead(EbmlCursor& out, size_t payload, uint8_t track, int16_t timecode, bool key)
{
    out.id(0xA3);
    out.size(uint64_t(payload) + 4);
    const uint8_t head[4] = {uint8_t(track | 0x80), uint8_t(uint16_t(timecode) >> 8), uint8_t(timecode),
                             uint8_t(key ? 0x80 : 0)};
    out.bytes(head, sizeof(head));
    return out.ok();
}

bool writeCuePoint(EbmlCursor& out, uint64_t time, uint64_t cluster, uint64_t relative)
{
    uint8_t positions[32];
    EbmlCursor track(positions, sizeof(positions));
    track.uint(0xF7, 1, 1);          // CueTrack
    track.wideUint(0xF1, cluster);   // CueClusterPosition
    track.wideUint(0xF0, relative, 2);  // CueRelativePosition
    uint8_t point[64];
    EbmlCursor cue(point, sizeof(point));
    cue.wideUint(0xB3, time);        // CueTime
    nested(cue, 0xB7, positions, track);
    nested(out, 0xBB, point, cue);
    return out.ok();
}

bool writeAvcConfig(EbmlCursor& out, const uint8_t* sps, size_t spsLength, const uint8_t* pps, size_t ppsLength)
{
    // The length fields are 16 bits, and two parameter sets of 255 bytes
    // each already overrun a 512-byte field: the room is checked first.
    const size_t need = 11 + spsLength + ppsLength;
    if (!out.ok() || spsLength > 0xFFFF || ppsLength > 0xFFFF || need > out.capacity() - out.length()) {
        out.fail();
        return false;
    }
    const bool both = spsLength >= 4 && ppsLength > 0;
    const uint8_t head[6] = {1,  // configuration version
                             uint8_t(both ? sps[1] : 0), uint8_t(both ? sps[2] : 0), uint8_t(both ? sps[3] : 0),
                             0xFF,  // 4-byte lengths
                             uint8_t(0xE0 | (both ? 1 : 0))};
    out.bytes(head, sizeof(head));
    uint8_t length[2] = {uint8_t(spsLength >> 8), uint8_t(spsLength)};
    out.bytes(length, sizeof(length));
    out.bytes(sps, spsLength);
    const uint8_t count = both ? 1 : 0;
    out.bytes(&count, 1);
    length[0] = uint8_t(ppsLength >> 8);
    length[1] = uint8_t(ppsLength);
    out.bytes(length, sizeof(length));
    out.bytes(pps, ppsLength);
    return out.ok();
}

}  // namespace StreamPackage
}  // namespace Zolva
