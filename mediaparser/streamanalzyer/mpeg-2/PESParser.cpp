#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"

#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {
constexpr int kMinHeader = 9;

// The 33 bits of a five-byte time field, its marker bits left aside.
uint64_t timeField(const uint8_t* t)
{
    return uint64_t((t[0] >> 1) & 7) << 30 | uint64_t(t[1]) << 22 | uint64_t(t[2] >> 1) << 15 |
           uint64_t(t[3]) << 7 | uint64_t(t[4] >> 1);
}
} // namespace

bool CPESParser::GetPTS(const uint8_t* p, int length, uint64_t* pts)
{
    if (!p || length < kMinHeader) {
        SP_LOG(2, "PES header must more than %d bytes, actual:%d.\n", kMinHeader, length);
        return false;
    }
    const int flags = p[7] >> 6;
    if (flags != 2 && flags != 3)
        return false;
    const int headerDataLen = p[8];
    if (headerDataLen + kMinHeader > length || headerDataLen < 5) {
        SP_LOG(2, "PES header is not enough to get PTS, need:%d, actual:%d, PTS-DTS.\n", headerDataLen + kMinHeader,
               length);
        return false;
    }
    if (pts)
        *pts = timeField(p + 9);
    return true;
}

bool CPESParser::GetDTS(const uint8_t* p, int length, uint64_t* dts)
{
    if (!p || length < kMinHeader || (p[7] >> 6) != 3)
        return false;
    const int headerDataLen = p[8];
    if (headerDataLen + kMinHeader > length || headerDataLen < 10)
        return false;
    if (dts)
        *dts = timeField(p + 14);
    return true;
}

int CPESParser::GetPayloadWithParse(const uint8_t* p, int length, PESPayload* out)
{
    if (!p || length < kMinHeader || !out) {
        SP_LOG(2, "PES header must more than %d bytes, actual:%d.\n", kMinHeader, length);
        return 4;
    }
    const int headerDataLen = p[8];
    if (length <= headerDataLen + kMinHeader) {
        out->error = 1;
        SP_LOG(2, "Get PayLoad from PES fail, pes_len: %d, pes_header_data_len: %d.\n", length, headerDataLen);
        return 4;
    }
    const int pesPacketLength = p[4] << 8 | p[5];
    int packetSize = pesPacketLength + 6;
    if (packetSize > length) {
        out->error = 1;
        SP_LOG(2, "PES_packet_length(%d) is above than THE input buffer len(%d).\n", pesPacketLength, length);
        packetSize = findNextStartCode(p, length, 6);
    }
    out->priority = (p[6] >> 3) & 1;
    const int flags = p[7] >> 6;
    if ((flags == 0 && headerDataLen > 0) || (flags == 2 && headerDataLen > 5) || (flags == 3 && headerDataLen > 10))
        out->headerTail = uint8_t(0x80 | (p[8 + headerDataLen] & 3));
    const int payloadOffset = headerDataLen + kMinHeader;
    if (payloadOffset > packetSize) {
        out->error = 1;
        SP_LOG(2, "Get PayLoad from PES fail, pes_len: %d, pes_header_data_len: %d.\n", length, headerDataLen);
        out->data = p + payloadOffset;
        out->length = uint32_t(length - payloadOffset);
        return length;
    }
    out->data = p + payloadOffset;
    out->length = uint32_t(packetSize - payloadOffset);
    return packetSize;
}

int CPESParser::getPesLength(const uint8_t* p, int length)
{
    if (!p || length < 6)
        return 4;
    const int size = (p[4] << 8 | p[5]) + 6;
    return size <= length ? size : 4;
}

int CPESParser::findNextStartCode(const uint8_t* p, int length, int from)
{
    if (!p || from < 0)
        return length;
    uint32_t word = 0xFFFFFFFFu;
    for (int i = from; i < length; ++i) {
        word = word << 8 | p[i];
        if (i - 3 >= from && isPesStartCode(word))
            return i - 3;
    }
    return length;
}

} // namespace StreamParser
} // namespace Zolva
