#include "mediaparser/fileanalzyer/mkv/MkvElements.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Zolva {
namespace StreamParser {

namespace {

// Calls visit(header, data, dataLength, offsetOfData) for each child that
// fits; stops at the first one that has no length marker, an unknown size
// or runs past the bytes. visit answers false to stop.
template <class Visit>
void walkChildren(const uint8_t* data, int64_t length, Visit visit)
{
    int64_t at = 0;
    while (at < length) {
        MkvElementHeader h;
        if (!readElementHeader(data + at, length - at, &h) || h.unknownSize)
            return;
        const int64_t room = length - at - h.headerLength();
        if (h.size > uint64_t(room))
            return;
        if (!visit(h, data + at + h.headerLength(), int64_t(h.size), at + h.headerLength()))
            return;
        at += h.headerLength() + int64_t(h.size);
    }
}

double readFloatBE(const uint8_t* bytes, int64_t length, double fallback)
{
    if (length == 8) {
        const uint64_t bits = readUnsignedBE(bytes, 8);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    if (length == 4) {
        const uint32_t bits = uint32_t(readUnsignedBE(bytes, 4));
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    return fallback;
}

} // namespace

int ebmlLength(uint8_t first)
{
    for (int n = 1; n <= 8; ++n)
        if (first & (0x80 >> (n - 1)))
            return n;
    return 0;
}

uint32_t ReadElementID(const uint8_t* bytes, int64_t available)
{
    if (!bytes || available < 1)
        return 0;
    const int n = ebmlLength(bytes[0]);
    if (n == 0 || n > available)
        return 0;
    return uint32_t(readUnsignedBE(bytes, n));
}

int ReadDataSize(const uint8_t* bytes, int64_t available, uint64_t* value)
{
    if (!bytes || available < 1)
        return 0;
    const int n = ebmlLength(bytes[0]);
    if (n == 0 || n > available)
        return 0;
    uint64_t v = bytes[0] & (0xFFu >> n);
    for (int i = 1; i < n; ++i)
        v = v << 8 | bytes[i];
    if (value)
        *value = v;
    return n;
}

bool isUnknownSize(uint64_t value, int length)
{
    return length >= 1 && length <= 8 && value == (uint64_t(1) << (7 * length)) - 1;
}

int ReadSignedSize(const uint8_t* bytes, int64_t available, int64_t* value)
{
    uint64_t v = 0;
    const int n = ReadDataSize(bytes, available, &v);
    if (n == 0)
        return 0;
    if (value)
        *value = int64_t(v) - int64_t((uint64_t(1) << (7 * n - 1)) - 1);
    return n;
}

bool readElementHeader(const uint8_t* bytes, int64_t available, MkvElementHeader* h)
{
    const uint32_t id = ReadElementID(bytes, available);
    if (id == 0)
        return false;
    const int idLength = ebmlLength(bytes[0]);
    uint64_t size = 0;
    const int sizeLength = ReadDataSize(bytes + idLength, available - idLength, &size);
    if (sizeLength == 0)
        return false;
    h->id = id;
    h->idLength = idLength;
    h->sizeLength = sizeLength;
    h->size = size;
    h->unknownSize = isUnknownSize(size, sizeLength);
    return true;
}

uint64_t readUnsignedBE(const uint8_t* bytes, int64_t length)
{
    uint64_t v = 0;
    for (int64_t i = 0; bytes && i < length; ++i)
        v = v << 8 | bytes[i];
    return v;
}

uint8_t codecFromCodecId(const uint8_t* text, int64_t length)
{
    if (!text || length <= 0)
        return kMkvCodecNone;
    // Matched as far as the element goes (a shortened ID still names the
    // codec); a longer element only when the literal is followed by 0.
    static const struct {
        const char* literal;
        uint8_t codec;
    } kExact[] = {{"V_MPEG4/ISO/AVC", kMkvCodecH264}, {"V_MPEG4/ISO/ASP", kMkvCodecMpeg4}, {"A_PCM/INT/LIT", kMkvCodecPcm}};
    for (const auto& row : kExact) {
        const int64_t n = int64_t(std::strlen(row.literal));
        if (length <= n ? std::memcmp(text, row.literal, size_t(length)) == 0
                        : std::memcmp(text, row.literal, size_t(n)) == 0 && text[n] == 0)
            return row.codec;
    }
    static const struct {
        const char* literal;
        uint8_t codec;
    } kPrefix[] = {{"A_AAC", kMkvCodecAac}, {"A_MPEG/L3", kMkvCodecMp3}, {"A_MS/ACM", kMkvCodecAcm}};
    for (const auto& row : kPrefix) {
        const int64_t n = int64_t(std::strlen(row.literal));
        if (length >= n && std::memcmp(text, row.literal, size_t(n)) == 0)
            return row.codec;
    }
    return kMkvCodecNone;
}

int CMKVEbmlHeader::Parse(const uint8_t* data, int64_t length)
{
    int children = 0;
    walkChildren(data, length, [&](const MkvElementHeader&, const uint8_t*, int64_t, int64_t) {
        ++children;
        return true;
    });
    return children;
}

int CMKVTrackObject::ParseTrackEntries(const uint8_t* bytes, int64_t length)
{
    MkvElementHeader tracks;
    if (!readElementHeader(bytes, length, &tracks) || tracks.id != MkvId::Tracks)
        return 3;
    const int64_t childrenLength =
        std::min<uint64_t>(tracks.size, uint64_t(length - tracks.headerLength()));
    const uint8_t* children = bytes + tracks.headerLength();
    int result = 0;
    walkChildren(children, childrenLength, [&](const MkvElementHeader& h, const uint8_t* data, int64_t size, int64_t at) {
        if (h.id != MkvId::TrackEntry)
            return true;
        Track_INFO track{};
        walkChildren(data, size, [&](const MkvElementHeader& f, const uint8_t* fd, int64_t fs, int64_t fat) {
            if (f.id == MkvId::CodecPrivate) {
                track.codecPrivateSize = uint32_t(fs);
                track.codecPrivatePosition = tracks.headerLength() + at + fat;
            } else {
                ParseTrackField(f, fd, fs, track);
            }
            return true;
        });
        try {
            m_tracks.push_back(track);
        } catch (const std::bad_alloc&) {
            result = 13;
            return false;
        }
        return true;
    });
    return result;
}

void CMKVTrackObject::ParseTrackField(const MkvElementHeader& h, const uint8_t* data, int64_t length, Track_INFO& track)
{
    switch (h.id) {
    case MkvId::TrackNumber:
        // The block layout has the number in one byte: the first is taken.
        track.trackNumber = length > 0 ? data[0] : 0;
        break;
    case MkvId::TrackType: {
        const uint64_t type = readUnsignedBE(data, length);
        if (type == 1 || type == 2)
            track.trackType = uint8_t(type);
        break;
    }
    case MkvId::CodecID:
        track.codec = codecFromCodecId(data, length);
        break;
    case MkvId::Video:
        track.trackType = 1;
        walkChildren(data, length, [&](const MkvElementHeader& c, const uint8_t* cd, int64_t cs, int64_t) {
            if (c.id == MkvId::PixelWidth)
                track.width = uint32_t(readUnsignedBE(cd, cs));
            else if (c.id == MkvId::PixelHeight)
                track.height = uint32_t(readUnsignedBE(cd, cs));
            return true;
        });
        break;
    case MkvId::Audio:
        track.trackType = 2;
        track.samplingFrequency = 8000.0;
        track.channels = 1;
        track.bitDepth = 16;
        walkChildren(data, length, [&](const MkvElementHeader& c, const uint8_t* cd, int64_t cs, int64_t) {
            if (c.id == MkvId::Channels) {
                track.channels = uint32_t(readUnsignedBE(cd, cs));
            } else if (c.id == MkvId::BitDepth) {
                track.bitDepth = uint32_t(readUnsignedBE(cd, cs));
            } else if (c.id == MkvId::SamplingFrequency) {
                const double f = readFloatBE(cd, cs, 8000.0);
                // Above 96 kHz (or no number at all) the default stands.
                track.samplingFrequency = f >= 0 && f <= 96000.0 ? f : 8000.0;
            }
            return true;
        });
        break;
    default:
        break;
    }
}

Track_INFO CMKVTrackObject::GetTrackInfo(uint8_t trackNumber) const
{
    for (const Track_INFO& t : m_tracks)
        if (t.trackNumber == trackNumber)
            return t;
    return Track_INFO{};
}

void CMKVSeekList::ParseSeekEntries(const uint8_t* data, int64_t length)
{
    walkChildren(data, length, [&](const MkvElementHeader&, const uint8_t* seek, int64_t seekLength, int64_t) {
        uint32_t id = 0;
        walkChildren(seek, seekLength, [&](const MkvElementHeader& h, const uint8_t* d, int64_t n, int64_t) {
            if (h.id == MkvId::SeekID) {
                id = uint32_t(readUnsignedBE(d, n));
            } else if (h.id == MkvId::SeekPosition) {
                try {
                    m_pairs.push_back({readUnsignedBE(d, n), id});
                } catch (const std::bad_alloc&) {
                    return false;
                }
            }
            return true;
        });
        return true;
    });
}

int64_t CMKVSeekList::FindSeekPosition(uint32_t id) const
{
    for (const Pair& p : m_pairs)
        if (p.id == id)
            return p.position > uint64_t(INT64_MAX) ? -1 : int64_t(p.position);
    return -1;
}

int CMKVClusterParser::ParseClusterData(const uint8_t* data, int64_t length)
{
    m_records.clear();
    int result = 0;
    walkChildren(data, length, [&](const MkvElementHeader& h, const uint8_t* d, int64_t n, int64_t at) {
        if (h.id == MkvId::BlockGroup)
            result = ParseBlockGroup(d, n, uint64_t(at));
        else if (h.id == MkvId::SimpleBlock)
            result = ParseSimpleBlock(d, n, uint64_t(at));
        return result == 0;
    });
    return result;
}

int CMKVClusterParser::ParseBlockGroup(const uint8_t* data, int64_t length, uint64_t offset)
{
    int result = 0;
    walkChildren(data, length, [&](const MkvElementHeader& h, const uint8_t* d, int64_t n, int64_t at) {
        if (h.id == MkvId::Block)
            result = ParseSimpleBlock(d, n, offset + uint64_t(at), false);
        return result == 0;
    });
    return result;
}

int CMKVClusterParser::ParseSimpleBlock(const uint8_t* data, int64_t length, uint64_t offset, bool simple)
{
    // Track number, timecode and flags; a laced block adds its frame count.
    if (!data || length < 4)
        return 0;
    uint64_t track = 0;
    if (ReadDataSize(data, length, &track) == 0)
        return 0;
    const uint8_t flags = data[3];
    const bool key = (flags & 0x80) != 0;
    const int lacing = flags & 6;
    int64_t sizes[256];
    int count = 1;
    int64_t first = 4; // where the first frame starts
    if (lacing == 0) {
        sizes[0] = length - 4;
    } else {
        if (length < 5)
            return 0;
        count = data[4] + 1;
        int64_t at = 5;
        int64_t sum = 0;
        if (lacing == 2) { // Xiph
            for (int i = 0; i < count - 1; ++i) {
                int64_t size = 0;
                for (;;) {
                    if (at >= length)
                        return 0;
                    const uint8_t b = data[at++];
                    size += b;
                    if (b != 255)
                        break;
                }
                sizes[i] = size;
                sum += size;
            }
        } else if (lacing == 4) { // fixed size
            for (int i = 0; i < count; ++i)
                sizes[i] = (length - 5) / count;
            sum = sizes[0] * (count - 1);
        } else { // EBML
            for (int i = 0; i < count - 1; ++i) {
                int n = 0;
                if (i == 0) {
                    uint64_t v = 0;
                    n = ReadDataSize(data + at, length - at, &v);
                    if (n == 0 || v > uint64_t(length))
                        return 0;
                    sizes[0] = int64_t(v);
                } else {
                    int64_t diff = 0;
                    n = ReadSignedSize(data + at, length - at, &diff);
                    if (n == 0)
                        return 0;
                    sizes[i] = sizes[i - 1] + diff;
                    if (sizes[i] < 0 || sizes[i] > length)
                        return 0;
                }
                at += n;
                sum += sizes[i];
            }
        }
        first = at;
        if (lacing != 4)
            sizes[count - 1] = length - at - sum;
        // Sizes that are negative or run past the block drop it whole.
        if (sizes[count - 1] < 0 || sum > length - at)
            return 0;
    }
    // Every frame is checked before any is kept: a block is taken whole or
    // not at all.
    int64_t at = first;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] < 0 || sizes[i] > length - at)
            return 0;
        at += sizes[i];
    }
    at = first;
    try {
        for (int i = 0; i < count; ++i) {
            m_records.push_back({uint8_t(track), simple, key, uint32_t(sizes[i]), offset + uint64_t(at)});
            at += sizes[i];
        }
    } catch (const std::bad_alloc&) {
        return 13;
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
