#include "mediaparser/streamanalzyer/rawstream/MPEG4Head.h"

#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kFirstVol = 0x120;
constexpr uint32_t kUserData = 0x1B2;
constexpr uint32_t kGroupOfVop = 0x1B3;
constexpr uint32_t kVop = 0x1B6;

int32_t rateOfUserData(uint8_t b)
{
    if (b == 0)
        return 25;
    if (b > 100)
        return b == 255 ? 1 : 25;
    return b;
}

int subTypeOfVop(uint8_t b)
{
    static const int kSubType[4] = {0, 1, 2, 1};
    return kSubType[b >> 6];
}

} // namespace

int MPEG4HeadReader::read(uint32_t word, const uint8_t* after, int available, SP_FRAME_INFO* info)
{
    // The k-th byte behind the start code (from 1), 0 beyond the data.
    auto at = [&](int k) -> uint8_t { return after && k <= available ? after[k - 1] : 0; };
    if (word == kFirstVol) {
        if (after && available >= kVolRateBytes)
            CMPEG4ESParser::GetFrameRateFromVOL(after, kVolRateBytes, *info, m_rateByteSeen);
        return 0;
    }
    if (word == kUserData && !m_rateByteSeen) {
        if (available >= 7)
            info->rate = rateOfUserData(at(7));
        return 7;
    }
    if (word == kGroupOfVop) {
        const uint8_t b0 = at(1), b1 = at(2), b2 = at(3);
        info->hour = b0 >> 3;
        info->minute = (b0 & 7) << 3 | b1 >> 5;
        info->second = (b1 & 0x0F) << 2 | b2 >> 6;
        const int64_t t = calendarToTime(frameCalendar(*info));
        info->timestamp = t >= INT32_MIN && t <= INT32_MAX ? int32_t(t) : -1;
        return 3;
    }
    if (word == kVop) {
        info->framesubtype = subTypeOfVop(at(1));
        m_vopSeen = true;
        return 2;
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
