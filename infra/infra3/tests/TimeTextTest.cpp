#include "infra/infra3/Time.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"

namespace vl_test_TimeTextTest {

using namespace Zolva::Infra;

namespace {

std::string formatted(const CTime& t, const char* format, int mask)
{
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    t.format(buf, sizeof buf, format, mask);
    return buf;
}

} // namespace

TEST(TimeText, FormatPatternsAndMasks)
{
    struct Case {
        CTime time;
        const char* format;
        int mask;
        const char* expect;
    };
    const CTime t(2018, 3, 2, 5, 7, 9);
    const Case cases[] = {
        {t, "yyyy-MM-dd HH:mm:ss", 7, "2018-03-02 05:07:09"},
        {t, "yyyy-MM-dd HH:mm:ss", 0, "2018-03-02 05:07:09"},
        {t, "yy-M-d H:m:s", 7, "18-3-2 5:7:9"},
        {t, "yyyy-MM-dd-HH-mm-ss", 0, "2018-03-02-05-07-09"},
        {t, "dd/MM/yyyy", 0, "2018-03-02"},   // default order and separator
        {t, "dd/MM/yyyy", 3, "02/03/2018"},
        {t, "MM.dd.yyyy", 1, "2018.03.02"},
        {t, "MM.dd.yyyy", 3, "03.02.2018"},
        {t, "MM-dd", 0, "03-02"},             // missing year gives way
        {t, "yyyy-dd", 0, "2018-02"},
        {t, "dd", 0, "02"},
        {t, "HH:mm:ss", 7, "05:07:09"},       // no date letters at all
        {t, "yyyyMMdd_Hms", 0, "20180302_579"},
        {CTime(2018, 11, 12, 13, 5, 0), "y-M-d", 0, "18-11-12"},
        {CTime(2018, 3, 2, 0, 30, 0), "hh:mm t", 4, "12:30 AM"},
        {CTime(2018, 3, 2, 13, 5, 0), "hh:mm t", 4, "01:05 PM"},
        {CTime(2018, 3, 2, 12, 5, 0), "hh:mm t", 4, "12:05 PM"},
        {CTime(2018, 3, 2, 0, 30, 0), "hh:mm t", 0, "00:30"},
        {CTime(2018, 3, 2, 13, 5, 0), "HH:mm t", 4, "13:05"}, // no 'h': 24-hour
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatted(c.time, c.format, c.mask), c.expect) << c.format << " mask " << c.mask;
        EXPECT_EQ(c.time.format(c.format, c.mask), c.expect);
    }
}

TEST(TimeText, FormatNeverWritesPastTheBuffer)
{
    CTime t(2018, 3, 2, 5, 7, 9);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    t.format(buf, 5, "yyyy-MM-dd HH:mm:ss", 0);
    EXPECT_STREQ(buf, "2018");
    EXPECT_EQ(buf[5], 'x');
    t.format(buf, 1, "yyyy", 0);
    EXPECT_STREQ(buf, "");
    t.format(buf, 0, "yyyy", 0); // nothing at all
    EXPECT_STREQ(buf, "");

    // A long format fills the buffer and stays terminated.
    std::string longFormat(500, 'H');
    std::vector<char> big(64, 'x');
    t.format(big.data(), big.size(), longFormat.c_str(), 0);
    EXPECT_EQ(std::strlen(big.data()), 2u);
    std::string repeated;
    for (int i = 0; i < 100; ++i) repeated += "yyyy-MM-dd ";
    t.format(big.data(), big.size(), repeated.c_str(), 0);
    EXPECT_EQ(std::strlen(big.data()), 63u);
}

TEST(TimeTextDeathTest, FormatAssertions)
{
    CTime t(2018, 3, 2, 5, 7, 9);
    EXPECT_DEATH(t.format(nullptr, 10, "yyyy", 0), "Internal Program Error - assertion \\(buf\\)");
    char buf[32];
    EXPECT_DEATH(t.format(buf, sizeof buf, "dd/yyyy/MM", 2), "Internal Program Error");
}

TEST(TimeText, ParseByPattern)
{
    struct Case {
        const char* text;
        const char* format;
        bool ok;
        int fields[6];
    };
    const Case cases[] = {
        {"2018-03-02 05:07:09", "yyyy-MM-dd HH:mm:ss", true, {2018, 3, 2, 5, 7, 9}},
        {"2018-3-2-5-7-9", "yyyy-MM-dd-HH-mm-ss", true, {2018, 3, 2, 5, 7, 9}},
        {"03/02/2018 05:07:09", "MM/dd/yyyy HH:mm:ss", true, {2018, 3, 2, 5, 7, 9}},
        {"02.03.2018 05:07:09", "dd.MM.yyyy HH:mm:ss", true, {2018, 3, 2, 5, 7, 9}},
        {"2018-02-30 25:00:00", "yyyy-MM-dd HH:mm:ss", true, {2018, 2, 28, 23, 59, 59}},
        {"2018-03-02 12:30:00 AM", "yyyy-MM-dd hh:mm:ss t", true, {2018, 3, 2, 0, 30, 0}},
        {"2018-03-02 01:05:00 PM", "yyyy-MM-dd hh:mm:ss t", true, {2018, 3, 2, 13, 5, 0}},
        {"2018-03-02 12:05:00 PM", "yyyy-MM-dd hh:mm:ss t", true, {2018, 3, 2, 12, 5, 0}},
        {"2018-03-02 05:07", "yyyy-MM-dd HH:mm:ss", false, {0, 0, 0, 0, 0, 0}},
        {"", "yyyy-MM-dd HH:mm:ss", false, {0, 0, 0, 0, 0, 0}},
        {nullptr, "yyyy-MM-dd HH:mm:ss", false, {0, 0, 0, 0, 0, 0}},
        {"2018-03-02 13:05:00 PM", "yyyy-MM-dd hh:mm:ss t", false, {0, 0, 0, 0, 0, 0}},
        {"2018-03-02 01:05:00", "yyyy-MM-dd hh:mm:ss", false, {0, 0, 0, 0, 0, 0}},
        {"99999999999999-1-1 0:0:0", "yyyy-MM-dd HH:mm:ss", true, {2038, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CTime t(2001, 1, 1, 1, 1, 1);
        EXPECT_EQ(t.parse(c.text, c.format), c.ok) << (c.text ? c.text : "null");
        const int got[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.fields[i]) << (c.text ? c.text : "null");
    }
    // A format without a date keeps the date fields.
    CTime t(2001, 1, 1, 1, 1, 1);
    EXPECT_TRUE(t.parse("9 9 9 4 5 6", "HH:mm:ss"));
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.hour, 4);
    EXPECT_EQ(t.second, 6);
    // Round trip.
    CTime u;
    EXPECT_TRUE(u.parse(CTime(2030, 7, 8, 9, 10, 11).format("yyyy-MM-dd HH:mm:ss").c_str(),
                        "yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(u == CTime(2030, 7, 8, 9, 10, 11));
    EXPECT_EQ(u.weekday, 1);
}

// The machine's clock is never touched: a recording setter stands in.
namespace {

std::vector<SystemTime> g_set;
bool g_refuse = false;

bool recordClock(const SystemTime& t)
{
    g_set.push_back(t);
    return !g_refuse;
}

std::string g_printed;

bool capturePrint(const char* text)
{
    g_printed += text;
    return true;
}

} // namespace

TEST(TimeText, SetCurrentTimeClampsAndHonoursTolerance)
{
    CTime::setClockSetter(&recordClock);
    setPrintLevel(printLevelInfo);
    ASSERT_TRUE(attachPrint(PrintListener(&capturePrint)));

    CTime::setCurrentTime(CTime(1999, 12, 31, 23, 0, 0), 0);
    CTime::setCurrentTime(CTime(2038, 6, 1, 0, 0, 0), 0);
    CTime::setCurrentTime(CTime(2020, 5, 6, 7, 8, 9), 0);
    SystemTime st = CTime(2021, 1, 2, 3, 4, 5);
    st.millisecond = 678;
    CTime::setCurrentTime(st, 0);
    ASSERT_EQ(g_set.size(), 4u);
    const int expect[4][7] = {{2000, 1, 1, 0, 0, 0, 0},
                              {2038, 1, 1, 0, 0, 0, 0},
                              {2020, 5, 6, 7, 8, 9, 0},
                              {2021, 1, 2, 3, 4, 5, 678}};
    for (int i = 0; i < 4; ++i) {
        const SystemTime& s = g_set[i];
        const int got[7] = {s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], expect[i][k]) << i;
    }
    EXPECT_NE(g_printed.find("CTime::setCurrentTime() success without callback function\n"),
              std::string::npos);

    // Within the tolerance of the clock nothing is set.
    g_set.clear();
    CTime now = CTime::getCurrentTime();
    if (now.year >= 2000 && now.year < 2038) {
        CTime::setCurrentTime(now + 5, 60);
        EXPECT_TRUE(g_set.empty());
        CTime::setCurrentTime(now + 600, 60);
        EXPECT_EQ(g_set.size(), 1u);
    }

    // A refused setting leaves the library's error code.
    g_refuse = true;
    setLastError(0);
    CTime::setCurrentTime(CTime(2020, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(getLastError(), 0x1000000Eu);
    detachPrint(PrintListener(&capturePrint));
    EXPECT_EQ(CTime::setClockSetter(nullptr), &recordClock);
}

} // namespace vl_test_TimeTextTest
