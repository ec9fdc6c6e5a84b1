#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcserver/manager/ConfigNames.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {
namespace vl_test_ConfigNamesTest {

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

TEST(ConfigNamesTest, ChannelNames)
{
    struct Case {
        const char* name;
        int channel;
        const char* expected;
    } cases[] = {
        {"Encode", 0, "Encode[0]"},
        {"VideoInOptions.Color", 2, "VideoInOptions[2].Color"},
        {"Encode[1]", 0, "Encode[1]"},
        {"Encode[1].MainFormat", 5, "Encode[1].MainFormat"},
        {"Encode[x]", 1, "Encode[1][x]"},
        {"Encode", -1, "Encode"},
        {"Encode", 2147483647, "Encode[2147483647]"},
        {"A.B.C", 3, "A[3].B.C"},
        {"A.B2.C", 3, "A.B2.C"},  // a digit before the next "." counts as an index
        {"A]", 4, "A[4]]"},
        {"", 1, "[1]"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        makeChannelConfigName(name, c.channel);
        EXPECT_EQ(name, c.expected) << c.name << " " << c.channel;
    }
}

TEST(ConfigNamesTest, RequestOptions)
{
    struct Case {
        const char* request;
        uint32_t start;
        uint32_t expected;
    } cases[] = {
        {R"({"params":{"options":["DelaySave","ForceNotify",5]}})", 0, 0x500},
        {R"({"params":{"options":"DelaySave"}})", 0, 0},
        {R"({"params":{"options":["WithoutLog","delaysave",{}]}})", 0, 0x200},
        {R"({"params":{"options":null}})", 0x100, 0x100},
        {R"({"params":{"options":[]}})", 0x100, 0x100},
        {R"({"params":["DelaySave"]})", 0, 0},
        {R"({})", 0x100, 0x100},
    };
    for (const Case& c : cases) {
        uint32_t word = c.start;
        parseConfigOptions(J(c.request), word);
        EXPECT_EQ(word, c.expected) << c.request;
    }
}

TEST(ConfigNamesTest, ResultOptionsInTableOrder)
{
    Json::Value reply;
    writeConfigResultOptions(0, reply);
    EXPECT_TRUE(reply["params"].isMember("options"));
    EXPECT_TRUE(reply["params"]["options"].isNull());
    writeConfigResultOptions(0x7f, reply);
    EXPECT_EQ(reply["params"]["options"],
              J(R"(["ValidateFailed","WriteFileError","NeedReboot","NeedRestart","CapsNotSupport"])"));
    writeConfigResultOptions(0x40, reply);
    EXPECT_EQ(reply["params"]["options"], J(R"(["WriteFileError"])"));
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
