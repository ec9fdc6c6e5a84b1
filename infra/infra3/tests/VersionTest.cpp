#include "infra/infra3/Version.h"

#include <cstring>

#include <gtest/gtest.h>

namespace vl_test_VersionTest {

using Zolva::Infra::CVersion;

TEST(Version, RevisionAndDateTexts)
{
    struct Case {
        const char* revision;
        const char* date;
        int svn, year, month, day;
    };
    const Case cases[] = {
        {"", "Mar  2 2018", 0, 2018, 3, 2},
        {"123", "Dec 31 1999", 123, 1999, 12, 31},
        {"$Rev: 23572 $", "Jul 24 2017", 23572, 2017, 7, 24},
        {"$Rev$", "Aug 15 2017", 0, 2017, 8, 15},
        {nullptr, "Xyz  1 2020", 0, 2020, 13, 1},
        {"12abc", "", 12, 0, 13, 0},
        {"99999999999", nullptr, 2147483647, 0, 13, 0},
    };
    for (const Case& c : cases) {
        CVersion v("CConfigManager", 1, 0, 0, c.revision, c.date);
        EXPECT_STREQ(v.name, "CConfigManager");
        EXPECT_EQ(v.major, 1);
        EXPECT_EQ(v.svnRevision, c.svn) << (c.revision ? c.revision : "null");
        EXPECT_EQ(v.date.year, c.year);
        EXPECT_EQ(v.date.month, c.month);
        EXPECT_EQ(v.date.day, c.day);
        EXPECT_EQ(v.date.hour, 0);
        EXPECT_EQ(v.date.weekday, 0);
    }
}

TEST(Version, LongNameIsCut)
{
    const char* forty = "0123456789012345678901234567890123456789";
    CVersion v(forty, 2, 3, 4, "", "Jan  1 2000");
    EXPECT_EQ(std::strlen(v.name), 31u);
    EXPECT_EQ(std::strncmp(v.name, forty, 31), 0);
    EXPECT_EQ(v.minor, 3);
    EXPECT_EQ(v.revision, 4);
    CVersion none(nullptr, 0, 0, 0, "", "");
    EXPECT_STREQ(none.name, "");
}

} // namespace vl_test_VersionTest
