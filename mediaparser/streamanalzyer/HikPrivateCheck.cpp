#include "mediaparser/streamanalzyer/HikPrivateCheck.h"

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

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

bool pictureSizeFromFormat(const uint8_t* group, const uint8_t* oldFileHeader, int32_t* width, int32_t* height)
{
    if (!group)
        return false;
    uint32_t format = readLE32(group + 20);
    if (oldFileHeader && readLE32(oldFileHeader + 8) == kHikFormatInFileHeader)
        format = readLE32(oldFileHeader + 28);
    int32_t w = 0;
    int32_t h = 0;
    if (format < 0x1001 || format > 0x1008) {
        w = int32_t(format & 0xFFFF);
        h = int32_t(format >> 16);
    } else {
        // Width, height with TV system 0x1001, height with 0x1002; 0 = none.
        static const int32_t kTable[8][3] = {
            {352, 288, 240}, {176, 144, 128}, {704, 576, 480}, {704, 288, 240},
            {96, 80, 64},    {320, 0, 240},   {160, 0, 128},   {528, 384, 320},
        };
        const uint16_t tv = oldFileHeader ? readLE16(oldFileHeader + 18) : 0;
        if (tv != 0x1001 && tv != 0x1002)
            return false;
        const int32_t* row = kTable[format - 0x1001];
        w = row[0];
        h = row[tv == 0x1001 ? 1 : 2];
        if (h == 0)
            return false;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

bool hikGroupHeaderCheck(const uint8_t* h, int32_t* width, int32_t* height, const uint8_t* oldFileHeader)
{
    if (!h)
        return false;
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
    if (kind == kOldGroup)
        return pictureSizeFromFormat(h, oldFileHeader, width, height);
    return true;
}

bool hikBlockHeaderCheck(const uint8_t* b, int32_t width, int32_t height)
{
    if (!b)
        return false;
    const uint16_t type = readLE16(b);
    const uint32_t length = readLE32(b + 16);
    if (isVideoBlock(type)) {
        // A group may announce up to 65535 x 65535 pixels: the picture
        // limit is held to what a reader keeps pending at most.
        int64_t limit = int64_t(width) * height * 3 / 2;
        if (limit > CStreamParseBase::kMaxPendingFrame)
            limit = CStreamParseBase::kMaxPendingFrame;
        return int64_t(length) <= limit;
    }
    if (isAudioBlock(type))
        return length <= 1024;
    if (isPrivateBlock(type))
        return length <= 5120;
    return false;
}

} // namespace StreamParser
} // namespace Zolva
