#include "mediaparser/streamanalzyer/HikPrivateCheck.h"

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kOldGroup = 0x1000;
constexpr uint32_t kNewGroup = 0x1001;

bool isAudioBlock(uint16_t t) { return t == 0x1001 || t == 0x1002; }
bool isVideoBlock(uint16_t t) { return t >= 0x1003 && t <= 0x1005; }
bool isPrivateBlock(uint16_t t)
{
    return t == 0x2001 || t == 0x2002 || t == 0x3001 || t == 0x3002 || t == 0x3003;
}

} // namespace

bool hikGroupHeaderCheck(const uint8_t* h, int32_t* width, int32_t* height)
{
    if (!h)
        return false;
    int32_t w = 0;
    int32_t ht = 0;
    if (readLE32(h) != 1)
        return false;
    const uint32_t kind = readLE32(h + 12);
    if (kind != kOldGroup && kind != kNewGroup)
        return false;
    const uint32_t count = readLE32(h + 16) - 0x1000u;
    if (count >= (kind == kOldGroup ? 4u : 7u))
        return false;
    const uint32_t code = readLE32(h + 24);
    if (!((code >= 0x1001 && code <= 0x1007) || (code >= 0x2001 && code <= 0x3001)))
        return false;
    if (kind == kOldGroup) {
        // The table formats need the TV system of a file header, which a
        // bare group does not carry: only an explicit size is accepted.
        const uint32_t format = readLE32(h + 20);
        if (format >= 0x1001 && format <= 0x1008)
            return false;
        w = int32_t(format & 0xFFFF);
        ht = int32_t(format >> 16);
    }
    if (width)
        *width = w;
    if (height)
        *height = ht;
    return true;
}

bool hikBlockHeaderCheck(const uint8_t* b, int32_t width, int32_t height)
{
    if (!b)
        return false;
    const uint16_t type = readLE16(b);
    const uint32_t length = readLE32(b + 16);
    if (isVideoBlock(type))
        return int64_t(length) <= int64_t(width) * height * 3 / 2;
    if (isAudioBlock(type))
        return length <= 1024;
    if (isPrivateBlock(type))
        return length <= 5120;
    return false;
}

} // namespace StreamParser
} // namespace Zolva
