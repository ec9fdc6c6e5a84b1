// Byte-order, calendar and format-tag helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace vl_test_StreamHelpersTest {

using namespace Zolva::StreamParser;

TEST(StreamHelpers, ByteOrderAndUpperCase)
{
    const uint8_t b[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(readBE16(b), 0x1234);
    EXPECT_EQ(readBE24(b + 5), 0xBCDEF0u);
    EXPECT_EQ(readBE32(b), 0x12345678u);
    EXPECT_EQ(readBE64(b), 0x123456789ABCDEF0ull);
    EXPECT_EQ(swap16(0x1234), 0x3412);
    char text[] = "avc1 h264-\xE9z Z9";
    EXPECT_EQ(toUpperAscii(text, 12), 12);
    EXPECT_STREQ(text, "AVC1 H264-\xE9Z Z9");
}

TEST(StreamHelpers, Calendars)
{
    SPCalendar c = unpackDateTime(0);
    EXPECT_EQ(c.year, 2000);
    EXPECT_EQ(c.month, 0);
    EXPECT_EQ(c.day, 0);
    c = unpackDateTime(0x54C85187);
    EXPECT_EQ(c.year, 2021);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 4);
    EXPECT_EQ(c.hour, 5);
    EXPECT_EQ(c.minute, 6);
    EXPECT_EQ(c.second, 7);

    setenv("TZ", "UTC", 1);
    tzset();
    c = mp4TimeToCalendar(2082844800ull);
    EXPECT_EQ(c.year, 1970);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 0);
    c = mp4TimeToCalendar(86400 + 3661);
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.hour, 1);
    EXPECT_EQ(c.minute, 1);
    EXPECT_EQ(c.second, 1);
    c = timeToCalendar(1614834367);
    EXPECT_EQ(calendarToTime(c), 1614834367);
    EXPECT_EQ(c.millisecond, 0);
}

TEST(StreamHelpers, WaveFormatTags)
{
    const struct {
        uint32_t tag;
        int32_t type;
    } table[] = {{1, 16}, {2, 13}, {17, 13}, {6, 14}, {7, 10}, {20, 25}, {64, 11}, {68, 8},
                 {80, 31}, {85, 33}, {101, 34}, {255, 26}, {16897, 15}, {3, 0}, {0xFFFE, 0}};
    for (const auto& e : table)
        EXPECT_EQ(waveFormatToEncodeType(e.tag), e.type) << e.tag;
}

} // namespace vl_test_StreamHelpersTest
