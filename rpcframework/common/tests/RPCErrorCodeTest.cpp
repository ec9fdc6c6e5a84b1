#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/infra3/Error.h"
#include "infra/infra3/SystemTime.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCConsole.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"

namespace Zolva {
namespace RPCFramework {
namespace vl_test_RPCErrorCodeTest {

TEST(RPCErrorCode, TextsAreRegistered)
{
    registerRPCErrorCodes();
    EXPECT_STREQ(Infra::getErrorMessage(0x10070000), "Request parse error!");
    EXPECT_STREQ(Infra::getErrorMessage(0x10070001), "Invalid Request!");
    EXPECT_STREQ(Infra::getErrorMessage(0x10070004), "Server internal error!");
    EXPECT_STREQ(Infra::getErrorMessage(0x10070007), "Network error!");
    EXPECT_STREQ(Infra::getErrorMessage(static_cast<int>(0x1007FFFF)),
                 "Unknown error! error code was not set in service!");
    EXPECT_STREQ(Infra::getErrorMessage(0x10070008), "");
}

TEST(RPCErrorCode, TimeCheckIsACalendarCheck)
{
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    const Case cases[] = {
        {2024, 2, 29, 23, 59, 59, true},  {2023, 2, 29, 0, 0, 0, false}, {2024, 2, 31, 23, 59, 59, false},
        {2024, 4, 31, 0, 0, 0, false},    {2024, 12, 31, 0, 0, 0, true}, {2024, 1, 0, 0, 0, 0, false},
        {2024, 13, 1, 0, 0, 0, false},    {2024, 0, 1, 0, 0, 0, false},  {2024, 1, 1, 24, 0, 0, false},
        {2024, 1, 1, 0, 60, 0, false},    {2024, 1, 1, 0, 0, 60, false}, {0, 1, 1, 0, 0, 0, false},
        {2000, 2, 29, 12, 0, 0, true},    {1900, 2, 29, 12, 0, 0, false}, {2024, 1, 1, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        Infra::SystemTime t;
        t.year = c.y;
        t.month = c.mo;
        t.day = c.d;
        t.hour = c.h;
        t.minute = c.mi;
        t.second = c.s;
        EXPECT_EQ(isValidSystemTime(t), c.valid) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi
                                                 << ":" << c.s;
    }
}

int runConsole(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return CRPCConsole::instance()->onConsole(static_cast<int>(args.size()), argv.data());
}

TEST(RPCConsole, LogOptionSetsTheTraceMask)
{
    setRPCTraceMask(0);
    EXPECT_EQ(runConsole({"-log", "12"}), 0);
    EXPECT_EQ(getRPCTraceMask(), 12);
    EXPECT_TRUE(rpcTraceOn(rpcTraceRequest));
    EXPECT_TRUE(rpcTraceOn(rpcTraceMessage));
    EXPECT_FALSE(rpcTraceOn(rpcTraceServer));
    EXPECT_EQ(runConsole({"-l", "-1"}), 0);
    EXPECT_EQ(getRPCTraceMask(), -1);
    EXPECT_EQ(runConsole({"-l", "  7abc"}), 0);
    EXPECT_EQ(getRPCTraceMask(), 7);
    EXPECT_EQ(runConsole({"-log", "none"}), 0);
    EXPECT_EQ(getRPCTraceMask(), 0);
    // A malformed "-log" and wrong argument counts leave the mask alone.
    setRPCTraceMask(5);
    EXPECT_EQ(runConsole({"-log"}), -1);
    EXPECT_EQ(runConsole({"-log", "1", "2"}), 0);
    EXPECT_EQ(runConsole({}), 0);
    EXPECT_EQ(runConsole({"-bogus"}), 0);
    EXPECT_EQ(getRPCTraceMask(), 5);
    setRPCTraceMask(0);
}

TEST(RPCConsole, CommandsAndOutput)
{
    std::vector<std::string> names = {"-help", "-h", "-log", "-l", "-print", "-p", "-HELP", "x"};
    const int want[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (size_t i = 0; i < names.size(); ++i) {
        char* argv[] = {names[i].data(), nullptr};
        EXPECT_EQ(CRPCConsole::instance()->getCmd(argv), want[i]) << names[i];
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(runConsole({"-h"}), 0);
    EXPECT_EQ(runConsole({"-p"}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("-                       [RPCFramework] rpccmd command help                             -\n"),
              std::string::npos);
    EXPECT_NE(out.find("RPC State Info: \n"), std::string::npos);
    // Without a console component the command cannot be registered.
    EXPECT_EQ(registerRPCCmd(), -1);
}

TEST(JsonText, LogTextHidesPasswords)
{
    Json::Value v;
    v["method"] = "global.login";
    v["params"]["password"] = "secret-digest";
    v["params"]["list"][0]["newPassword"] = "secret2";
    v["params"]["Passwd"] = "secret3";
    v["params"]["userName"] = "admin";
    const std::string text = jsonLogText(v);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("admin"), std::string::npos);
    EXPECT_EQ(v["params"]["password"].asString(), "secret-digest");
}

} // namespace
} // namespace RPCFramework
} // namespace Zolva
