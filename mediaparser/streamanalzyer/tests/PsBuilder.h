// Builds the pieces of MPEG-2 program streams for reader tests: PES packets
// with time stamps, pack headers, program stream maps with descriptors; and
// exact-size copies, so that a read past a piece trips the sanitizer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace PsBuilder {

using Bytes = std::vector<uint8_t>;

inline std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* data, size_t n)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
    std::copy(data, data + n, copy.get());
    return copy;
}

inline void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The five PTS bytes of a 33-bit time stamp (prefix 0010, marker bits set).
inline Bytes ptsBytes(uint64_t pts)
{
    return {uint8_t(0x21 | ((pts >> 29) & 0x0E)), uint8_t(pts >> 22), uint8_t(((pts >> 14) & 0xFE) | 1),
            uint8_t(pts >> 7), uint8_t(((pts << 1) & 0xFE) | 1)};
}

struct Pes {
    uint8_t id = 0xE0;
    bool priority = true;
    bool hasPts = true;
    uint64_t pts = 0;
    Bytes extraHeader; // header bytes behind the PTS (the last one is the marker byte)
    Bytes payload;
};

inline Bytes pes(const Pes& p)
{
    Bytes header;
    if (p.hasPts)
        header = ptsBytes(p.pts);
    append(header, p.extraHeader);
    const size_t length = 3 + header.size() + p.payload.size();
    Bytes b = {0, 0, 1, p.id, uint8_t(length >> 8), uint8_t(length), uint8_t(0x80 | (p.priority ? 0x08 : 0)),
               uint8_t(p.hasPts ? 0x80 : 0), uint8_t(header.size())};
    append(b, header);
    append(b, p.payload);
    return b;
}

// A PES packet of stream `id` with a PTS.
inline Bytes timedPes(uint8_t id, uint64_t pts, const Bytes& payload)
{
    Pes p;
    p.id = id;
    p.pts = pts;
    p.payload = payload;
    return pes(p);
}

// A pack header; with a frame number it carries six stuffing bytes, the
// last four of them the number.
inline Bytes packHeader(uint64_t scr, const int64_t frameNumber = -1)
{
    Bytes b = {0, 0, 1, 0xBA,
               uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)), uint8_t(scr >> 20),
               uint8_t(((scr >> 12) & 0xF8) | 4 | ((scr >> 13) & 3)), uint8_t(scr >> 5),
               uint8_t(((scr << 3) & 0xF8) | 4), 0x01, 0x01, 0x89, 0xC3, 0xF8};
    if (frameNumber >= 0) {
        b.back() = 0xFE;
        const uint32_t n = uint32_t(frameNumber);
        append(b, {0xFF, 0xFF, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    }
    return b;
}

// A pack header (SCR 0) and the units behind it.
inline Bytes pack(std::initializer_list<Bytes> units)
{
    Bytes b = packHeader(0);
    for (const Bytes& u : units)
        append(b, u);
    return b;
}

struct MapEntry {
    uint8_t streamType;
    uint8_t id;
    Bytes descriptors;
};

inline Bytes streamMap(const Bytes& programDescriptors, const std::vector<MapEntry>& entries)
{
    Bytes es;
    for (const MapEntry& e : entries) {
        append(es, {e.streamType, e.id, uint8_t(e.descriptors.size() >> 8), uint8_t(e.descriptors.size())});
        append(es, e.descriptors);
    }
    const size_t length = 6 + programDescriptors.size() + es.size() + 4;
    Bytes b = {0, 0, 1, 0xBC, uint8_t(length >> 8), uint8_t(length), 0x80, 0x01,
               uint8_t(programDescriptors.size() >> 8), uint8_t(programDescriptors.size())};
    append(b, programDescriptors);
    append(b, {uint8_t(es.size() >> 8), uint8_t(es.size())});
    append(b, es);
    append(b, {0x12, 0x34, 0x56, 0x78}); // CRC, not checked
    return b;
}

} // namespace PsBuilder
