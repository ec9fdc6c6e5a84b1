#include "app/local/IniFile.h"

#include <gtest/gtest.h>

#include "app/local/tests/TestSupport.h"

namespace vl_test_IniFileTest {

using Zolva::Manager::CIniFile;

TEST(IniFile, ReadsIntegersLikeTheProfileFunctions)
{
    CIniFile ini;
    ini.parse("\xEF\xBB\xBF; product definition\r\n"
              "[Other]\r\nMaxLocalChannel=9\r\n"
              "[ inputchannel ]\r\n"
              "  MaxLocalChannel = 4 \r\n"
              "MAXNETCHANNEL=2;comment\r\n"
              "MaxLocalChannel=7\r\n"
              "Negative=-3\n"
              "Text=abc\n"
              "Huge=99999999999999999999\n"
              "Leading=12px\n"
              "Empty=\n"
              "no equals sign\n");

    struct Case { const char* key; int expected; } cases[] = {
        {"MaxLocalChannel", 4},   // first occurrence wins, blanks trimmed
        {"maxnetchannel", 2},     // names compare without case
        {"Negative", -3},
        {"Text", 0},
        {"Huge", 2147483647},
        {"Leading", 12},
        {"Empty", 0},
        {"Missing", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.getInt("InputChannel", c.key), c.expected) << c.key;
    }
    EXPECT_EQ(ini.getInt("Other", "MaxLocalChannel"), 9);
    EXPECT_EQ(ini.getInt("Nowhere", "MaxLocalChannel", -1), -1);
    EXPECT_TRUE(ini.has("INPUTCHANNEL", "text"));
    EXPECT_FALSE(ini.has("InputChannel", "no equals sign"));
}

TEST(IniFile, KeysBeforeAnySectionAndBrokenHeadersAreIgnored)
{
    CIniFile ini;
    ini.parse("Key=1\n[Broken\nKey=2\n[Good]\nKey=3");
    EXPECT_EQ(ini.getInt("", "Key", -1), -1);
    EXPECT_EQ(ini.getInt("Broken", "Key", -1), -1);
    EXPECT_EQ(ini.getInt("Good", "Key"), 3);
}

TEST(IniFile, LoadRefusesMissingAndOversizedFiles)
{
    Zolva::LocalTest::TempDir dir;
    CIniFile ini;
    EXPECT_FALSE(ini.load(dir.file("missing.ini")));

    Zolva::LocalTest::writeFile(dir.file("big.ini"),
                                "[InputChannel]\nMaxLocalChannel=4\n" +
                                    std::string(CIniFile::maxFileSize, ';'));
    EXPECT_FALSE(ini.load(dir.file("big.ini")));
    EXPECT_EQ(ini.getInt("InputChannel", "MaxLocalChannel"), 0);

    Zolva::LocalTest::writeFile(dir.file("ok.ini"), "[InputChannel]\nMaxLocalChannel=4\n");
    EXPECT_TRUE(ini.load(dir.file("ok.ini")));
    EXPECT_EQ(ini.getInt("InputChannel", "MaxLocalChannel"), 4);
}

} // namespace vl_test_IniFileTest
