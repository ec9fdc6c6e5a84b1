#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/Parse.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_ParseTest {

std::vector<std::string> items(CParse& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.count(); ++i)
        out.push_back(p.getItem(i));
    return out;
}

TEST(ParseTest, SplitTable)
{
    struct Case {
        const char* separator;
        bool trim;
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {":", true, "Channel:\t5\r\n", {"Channel", "5"}},
        {":", true, "a::b", {"a", "", "b"}},
        {":", true, "a:b:", {"a", "b", ""}},
        {":", true, ":a", {"", "a"}},
        {":", true, "plain", {"plain"}},
        {"&&", true, "x&&y", {"x", "y"}},
        {":", false, "k:\tv\r", {"k", "\tv\r"}},
        {":", true, "k: v ", {"k", " v "}},  // blanks are not trimmed
        {"&", true, "1&2&", {"1", "2", ""}},
    };
    for (const Case& c : cases) {
        CParse p;
        p.setSpliter(c.separator);
        p.setTrim(c.trim);
        ASSERT_TRUE(p.parse(c.text)) << c.text;
        EXPECT_EQ(items(p), c.expected) << c.text;
    }
}

TEST(ParseTest, RefusesEmptyTextOrSeparator)
{
    CParse p;
    ASSERT_TRUE(p.parse("a:b"));
    EXPECT_FALSE(p.parse(""));
    EXPECT_EQ(p.count(), 0);
    p.setSpliter("");
    EXPECT_FALSE(p.parse("a:b"));
    EXPECT_EQ(p.count(), 0);
}

TEST(ParseTest, CursorWalk)
{
    CParse p;
    ASSERT_TRUE(p.parse("1:2:3"));
    EXPECT_EQ(p.getItem(-1), "1");
    EXPECT_EQ(p.getItem(-1), "2");
    EXPECT_EQ(p.getItem(-1), "3");
    EXPECT_EQ(p.getItem(-1), "");
    EXPECT_EQ(p.getItem(-1), "");
    EXPECT_EQ(p.getItem(1), "2");
    EXPECT_EQ(p.getItem(-1), "3");
    EXPECT_EQ(p.getItem(7), "");
    EXPECT_EQ(p.getItemInt(0), 1);

    ASSERT_TRUE(p.parse("  42abc:x:-7"));
    EXPECT_EQ(p.getItemInt(0), 42);
    EXPECT_EQ(p.getItemInt(1), 0);
    EXPECT_EQ(p.getItemInt(2), -7);
    EXPECT_EQ(p.getItemInt(3), 0);
}

TEST(ParseTest, SplitFirstAndTrim)
{
    char buf[32] = "key=value=more";
    char token[32];
    EXPECT_EQ(strSplitFirst(buf, token, buf, "=", 0), 0);
    EXPECT_STREQ(token, "key");
    EXPECT_STREQ(buf, "value=more");

    char limited[32] = "ab=cd";
    EXPECT_EQ(strSplitFirst(limited, token, limited, "=", 2), 0);  // the separator lies beyond the limit
    EXPECT_STREQ(token, "ab");
    EXPECT_STREQ(limited, "");

    char empty[4] = "";
    EXPECT_EQ(strSplitFirst(empty, token, empty, "=", 0), -1000);
    EXPECT_EQ(strSplitFirst(nullptr, token, buf, "=", 0), -1000);
    EXPECT_EQ(strSplitFirst(buf, nullptr, buf, "=", 0), -1000);

    char t1[] = "\t\r\nabc \r\n";
    EXPECT_EQ(trimControlChars(t1, 0), 5);
    EXPECT_STREQ(t1, "abc ");
    char t2[] = "\tabcdef\n";
    EXPECT_EQ(trimControlChars(t2, 4), 1);  // characters beyond the limit are dropped
    EXPECT_STREQ(t2, "abc");
    char t3[] = "\r\n\t";
    EXPECT_EQ(trimControlChars(t3, 0), 3);
    EXPECT_STREQ(t3, "");
    EXPECT_EQ(trimControlChars(nullptr, 0), 0);
}

TEST(ParseTest, AddressWords)
{
    char out[16];
    uint32_t loopback = 127u | (1u << 24);
    EXPECT_STREQ(ipToString(loopback, out), "127.0.0.1");
    EXPECT_EQ(stringToIp("127.0.0.1"), loopback);
    EXPECT_EQ(stringToIp("192.168.1.10"), 192u | (168u << 8) | (1u << 16) | (10u << 24));
    EXPECT_STREQ(ipToString(0xFFFFFFFFu, out), "255.255.255.255");
    // No range test: numbers keep their low byte; a fifth lands in the lowest byte.
    EXPECT_EQ(stringToIp("300"), 44u);
    EXPECT_EQ(stringToIp("1.2.3.4.8"), (1u | 8u) | (2u << 8) | (3u << 16) | (4u << 24));
    EXPECT_EQ(stringToIp("99999999999999999999999.1"), 0xFFu | (1u << 8));
    EXPECT_EQ(stringToIp(""), 0u);
    EXPECT_EQ(stringToIp(nullptr), 0u);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
