#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/ILocales.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/LogItemText.h"
#include "dvrip/src/config/tests/ConverterTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LogItemTextTest {

using ConfigTest::converter;
using ConfigTest::parseJson;

// A locale that knows the words it is given and keeps every other text.
class FakeLocales : public DVRIPTest::TFake<Manager::ILocales> {
public:
    std::string translate(const std::string& text) override
    {
        auto it = words.find(text);
        return it == words.end() ? text : it->second;
    }
    std::map<std::string, std::string> words;
};



class LogItemText : public ::testing::Test {
protected:
    ConfigTest::CFrameworkUp m_framework;
    FakeLocales m_locale;
    std::unique_ptr<DVRIPTest::TFakeFactory<Manager::ILocales>> m_factory =
        std::make_unique<DVRIPTest::TFakeFactory<Manager::ILocales>>(&m_locale);

    std::string detailOf(const Json::Value& detail)
    {
        Json::Value items(Json::arrayValue);
        items.append(parseJson(R"({"Type":"Account.LogIn"})"));
        items[0]["Detail"] = detail;
        std::string text;
        int count = 1;
        EXPECT_EQ(converter().parseLogItem(items, text, count), 0);
        size_t at = text.find("DetailContext:");
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        return at == std::string::npos ? std::string() : text.substr(at + 14, text.size() - at - 16);
    }
};

const char kLogin[] = R"({"Type":"Account.LogIn","User":"admin","Time":"2018-03-02 10:05:07"})";

TEST_F(LogItemText, WithoutLocaleNothingIsWrittenOrCounted)
{
    m_factory.reset();
    std::string text = "kept";
    int count = 5;
    EXPECT_EQ(converter().parseLogItem(parseJson(std::string("[") + kLogin + "]"), text, count), -1);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(converter().getLogDetailString(parseJson(R"({"a":1})"), text), -1);
    EXPECT_EQ(converter().getLogDetailString(parseJson("[1]"), text), 0);
}

TEST_F(LogItemText, EntriesAreNumberedAndItemsWithoutCodeLeaveTheCount)
{
    m_locale.words = {{"Account.LogIn", "Login"}, {"Account.LogOut", "Logout"}};
    Json::Value items = parseJson(std::string("[") + kLogin +
                              R"(, {"Type":"Unknown.Kind"}, null, {"Type":1280},
                                 {"Type":"Account.LogOut","User":7,"Time":"2018-3-2 9:5:7"},
                                 {"Type":"EventStop","Detail":{"Code":"VideoMotion"}}])");
    std::string text;
    int count = 6;
    EXPECT_EQ(converter().parseLogItem(items, text, count), 0);
    EXPECT_EQ(text,
              "RecordNo:0\r\nType:1280\r\nUsername:admin\r\nOperation:Login\r\n"
              "Time:2018/03/02/10/05/07\r\nContext:2018/03/02/10/05/07\r\n"
              "|RecordNo:1\r\nType:1281\r\nUsername:\r\nOperation:Logout\r\n"
              "Time:2018/03/02/09/05/07\r\nContext:2018/03/02/09/05/07\r\n"
              "|RecordNo:2\r\nType:774\r\nUsername:\r\nOperation:EventStop\r\n"
              "Time:   0/00/00/00/00/00\r\nContext:   0/00/00/00/00/00\r\n"
              "DetailContext:Code:VideoMotion\n\r\n");
    EXPECT_EQ(count, 4);  // two without a code; the null item is no item

    text.clear();
    EXPECT_EQ(converter().parseLogItem2(Json::Value(Json::arrayValue), text, count), 0);
    EXPECT_EQ(text, "");
}

TEST_F(LogItemText, PlainItemsCarryTheirCodeAndTexts)
{
    m_factory.reset();  // the plain variant needs no locale
    Json::Value items = parseJson(R"([
        {"Type":1280,"User":"u","Time":"2018-03-02 10:05:07","Operation":"op","Context":"ctx","Detail":"d"},
        {"Type":10},
        {"Type":"1280","Operation":3,"Detail":{"a":1}},
        {"Type":true,"Time":"2018-03"}])");
    std::string text;
    int count = 4;
    EXPECT_EQ(converter().parseLogItem2(items, text, count), 0);
    EXPECT_EQ(text,
              "RecordNo:0\r\nType:1280\r\nUsername:u\r\nOperation:op\r\n"
              "Time:2018/03/02/10/05/07\r\nContext:ctx\r\nDetailContext:d\r\n"
              "|RecordNo:1\r\nType:0\r\nUsername:\r\nOperation:\r\n"
              "Time:   0/00/00/00/00/00\r\nContext:\r\n"
              "|RecordNo:2\r\nType:1\r\nUsername:\r\nOperation:\r\n"
              "Time:2018/03/00/00/00/00\r\nContext:\r\n");
    EXPECT_EQ(count, 3);
}

TEST_F(LogItemText, DetailsRenderDataFirstAndTypeNever)
{
    Json::Value detail = parseJson(R"({"Code":"X","Index":3,"Type":"T","Data":"D","CfgIndex":2,
        "Inner":{"Data":1,"CfgIndex":2,"Type":3,"w":-9000000000},
        "List":[1,-2,1.5,true,null]})");
    detail["Inner"]["v"] = Json::Value(Json::UInt64(4294967295u));
    std::string rendered = detailOf(detail);
    EXPECT_EQ(rendered, "D\nCfgIndex:2\nCode:X\nIndex:3\nInner:v:4294967295\nw:-9000000000\n"
                        "List:1\n,-2\n,1.500000\n,1\n,\n");
    EXPECT_EQ(converter().nesting(), 0);

    // The names compared are the translated ones.
    m_locale.words = {{"Data", "Daten"}, {"Type", "Art"}, {"Code", "Kode"}};
    EXPECT_EQ(detailOf(parseJson(R"({"Code":"X","Data":"D","Type":"T"})")), "D\nKode:X\n");
}

TEST_F(LogItemText, TextsAreCleanedOfTheirOwnMemberOnly)
{
    m_locale.words = {{"camera", "Kamera"}, {"Name", "Titel"}};
    // Words are translated, then the member's untranslated name is cut out.
    EXPECT_EQ(detailOf(parseJson(R"({"Name":"Name of camera, Name2"})")), "Titel:Titel of Kamera, 2\n");
    m_locale.words = {{"camera", "Kamera"}};
    EXPECT_EQ(detailOf(parseJson(R"({"Name":"Name of camera, Name2"})")), "Name: of Kamera, 2\n");
    // The next bare text is not cleaned of the name of the call before.
    EXPECT_EQ(detailOf(Json::Value("Name of camera")), "Name of Kamera\n");
    EXPECT_EQ(detailOf(parseJson(R"(["Name x"])")), "Name x\n\n");

    Json::Value out;
    EXPECT_TRUE(converter().translateSingle(Json::Value("a-Name-b Name\xC3\xA9"), "Name", out));
    EXPECT_EQ(out.asString(), "a--b \xC3\xA9");
    // Two names of one translation end in one member, the later one.
    m_locale.words = {{"A", "X"}, {"B", "X"}};
    converter().RecursionInfo(parseJson(R"({"A":1,"B":2,"C":[{"A":"camera"}]})"), out);
    EXPECT_EQ(Utils::jsonWriteCompact(out), "{\"C\":[{\"X\":\"camera\"}],\"X\":2}\n");
}

TEST_F(LogItemText, LongDetailsAreCutAtTheirLastLineFeed)
{
    struct Case {
        size_t lineFeedAt;  // 0: none
        size_t kept;
    } cases[] = {{4000, 4000}, {0, 4092}, {4092, 4092}, {4093, 4092}};
    for (const Case& c : cases) {
        std::string detail(5000, 'a');
        if (c.lineFeedAt)
            detail[c.lineFeedAt] = '\n';
        EXPECT_EQ(detailOf(Json::Value(detail)), detail.substr(0, c.kept)) << c.lineFeedAt;

        Json::Value items(Json::arrayValue);
        items.append(parseJson(R"({"Type":5})"));
        items[0]["Detail"] = detail;
        std::string text;
        int count = 1;
        converter().parseLogItem2(items, text, count);
        EXPECT_EQ(text.substr(text.find("DetailContext:") + 14), detail.substr(0, c.kept) + "\r\n") << c.lineFeedAt;
    }
    // Not longer than the limit: whole.
    EXPECT_EQ(detailOf(Json::Value(std::string(4091, 'b'))), std::string(4091, 'b') + "\n");
}

TEST_F(LogItemText, TheTextStopsAfter24000CharactersAndCountsOnlyWhatItHolds)
{
    for (bool plain : {true, false}) {
        Json::Value items(Json::arrayValue);
        for (int i = 0; i < 10; ++i) {
            Json::Value item = parseJson(plain ? R"({"Type":5})" : R"({"Type":"Account.LogIn"})");
            item["Detail"] = std::string(4000, 'x');
            items.append(item);
        }
        items.append(Json::Value());
        std::string text;
        int count = 10;
        EXPECT_EQ(plain ? converter().parseLogItem2(items, text, count) : converter().parseLogItem(items, text, count),
                  0);
        size_t entries = 0;
        for (size_t at = text.find("RecordNo:"); at != std::string::npos; at = text.find("RecordNo:", at + 1))
            ++entries;
        EXPECT_GE(text.size(), 24000u);
        EXPECT_EQ(entries, 6u) << plain;
        EXPECT_EQ(count, 6) << plain;
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
