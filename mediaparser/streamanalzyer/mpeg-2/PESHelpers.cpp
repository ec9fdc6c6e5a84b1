#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/Checksum.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kFixedHeader = 9;
// Bytes up to the last PTS byte.
constexpr int kPtsEnd = 14;
constexpr int32_t kMaxPayload = 0x10000;

bool hasPts(const uint8_t* pes)
{
    const uint16_t flags = getBitField16(pes + 6, 8, 10);
    return flags == 2 || flags == 3;
}

} // namespace

uint64_t readPESTimeField(const uint8_t* t)
{
    uint64_t v = 0;
    if (t[0] & 1)
        v |= uint64_t((t[0] >> 1) & 7) << 30 | uint64_t(t[1]) << 22;
    if (t[2] & 1)
        v |= uint64_t(t[2] >> 1) << 15 | uint64_t(t[3]) << 7;
    if (t[4] & 1)
        v |= uint64_t(t[4] >> 1);
    return v;
}

uint64_t readPESPts(const uint8_t* p)
{
    return readPESTimeField(p + 9);
}

int getPESPayload(const uint8_t* pes, int available, PESRange& out)
{
    out = PESRange();
    if (!pes || available < 6)
        return 0;
    const int total = 6 + readBE16(pes + 4);
    if (available < kFixedHeader)
        return total;
    const int header = kFixedHeader + pes[8];
    const int64_t length = (available < total ? available : total) - int64_t(header);
    if (header <= available)
        out.data = pes + header;
    out.length = length < 0 || length > kMaxPayload || !out.data ? 0 : int32_t(length);
    return total;
}

int getPTSFrameRate(const uint8_t* pes, int length, uint32_t& lastPts)
{
    if (!pes || length < kPtsEnd || !hasPts(pes))
        return -1;
    // Distances of the low 32 bits, as the readers that use them expect.
    const uint32_t pts = uint32_t(readPESPts(pes));
    if (lastPts == 0) {
        lastPts = pts;
        return -1;
    }
    if (pts == lastPts)
        return -1;
    const int32_t distance = int32_t(pts - lastPts);
    lastPts = pts;
    if (distance < 1)
        return 0;
    return 90000 / distance;
}

int parsePESHeader(const uint8_t* data, int length, PESHeaderInfo* record)
{
    if (!data || !record)
        return 16;
    if (length < 12 || data[0] != 0 || data[1] != 0 || data[2] != 1)
        return 6;
    *record = PESHeaderInfo();
    record->startCode = readLE32(data);
    const uint32_t packetLength = readBE16(data + 4);
    const uint32_t headerData = data[8];
    if (packetLength != 0) {
        record->totalLength = 6 + packetLength;
        const int32_t payload = int32_t(packetLength) - int32_t(headerData) - 3;
        record->payloadLength = payload > 0 ? payload : 0;
    }
    record->headerLength = kFixedHeader + headerData;
    if (length >= kPtsEnd && hasPts(data)) {
        record->fullPts = readPESPts(data);
        record->pts = uint32_t(record->fullPts);
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
