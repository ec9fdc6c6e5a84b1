// Login requests built from the server information, and the reading of
// reply results; digests are checked against Python's hashlib.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/client/ClientKey.h"
#include "rpcframework/client/tests/ClientTestKit.h"
#include "rpcframework/common/tests/CipherTools.h"

namespace vl_test_ClientLoginRequestTest {
namespace {

using namespace ClientTestKit;
using Zolva::Component::ServerInfo;
using Zolva::RPCFramework::CRPCModule;

std::string md5Upper(const std::string& text)
{
    bool ok = false;
    const std::string path = CipherTools::writeFile("md5.txt", text);
    std::string out = CipherTools::run(
        "python3 -c \"import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest().upper())\" '" +
            path + "'",
        &ok);
    EXPECT_TRUE(ok);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class LoginRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        startReactor();
        module = new TestModule;
    }
    void TearDown() override { EXPECT_TRUE(closeModule(module)); }

    // The module's own server information: a server nobody needs to run.
    void session(ServerInfo info)
    {
        info.address = "127.0.0.1";
        info.port = 9;
        ASSERT_EQ(0, module->InitNewSession(&info));
    }

    TestModule* module = nullptr;
};

TEST_F(LoginRequests, FirstRequestByLoginType)
{
    struct Case {
        uint8_t type;
        const char* method;
        const char* loginType;  // null: absent
    };
    const Case cases[] = {
        {0, "global.login", nullptr},
        {1, "centerManagerSupport.login", nullptr},
        {2, "centerManagerServer.login", nullptr},
        {3, "global.login", "LDAP"},
        {4, "global.login", "ActiveDirectory"},
        {5, "global.login", "Loopback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ServerInfo info{};
        info.loginType = c.type;
        info.userName = "admin";
        info.password = "secret";
        info.clientType = "Zolva3.0";
        info.ipAddr = "10.1.2.3";
        Json::Value request;
        ASSERT_EQ(0, module->get_login_req_from_svrinfo(request, info, false));
        EXPECT_EQ(c.method, request["method"].asString());
        EXPECT_EQ(1, request["id"].asInt());
        EXPECT_EQ(0, request["session"].asInt());
        const Json::Value& params = request["params"];
        if (c.loginType != nullptr)
            EXPECT_EQ(c.loginType, params["loginType"].asString());
        else
            EXPECT_FALSE(params.isMember("loginType"));
        EXPECT_EQ("*******", params["password"].asString());
        EXPECT_EQ("admin", params["userName"].asString());
        EXPECT_EQ("10.1.2.3", params["ipAddr"].asString());
        EXPECT_EQ("Zolva3.0", params["clientType"].asString());
        // Nothing else unless the record has it.
        EXPECT_EQ(4u + (c.loginType != nullptr), params.size());
    }
    ServerInfo bad{};
    bad.loginType = 6;
    bad.userName = "admin";
    Json::Value request;
    EXPECT_EQ(-1, module->get_login_req_from_svrinfo(request, bad, false));
}

TEST_F(LoginRequests, FirstRequestOptionalMembers)
{
    ServerInfo info{};
    info.clientType = "Zolva3.0";
    Json::Value request;
    // No user name: refused unless optional.
    EXPECT_EQ(-1, module->get_login_req_from_svrinfo(request, info, false));
    info.userName = "";
    EXPECT_EQ(-1, module->get_login_req_from_svrinfo(request, info, false));
    info.userName = nullptr;
    ASSERT_EQ(0, module->get_login_req_from_svrinfo(request, info, true));
    EXPECT_FALSE(request["params"].isMember("userName"));

    info.userName = "admin";
    info.deviceId = "dev-1";
    info.proxyToken = "tok";
    info.random = "4711";
    info.authorityInfo = "realm-info";
    struct Case {
        const char* authorityType;
        const char* authorityInfo;  // expected; null: absent
        bool random;
    };
    const Case cases[] = {
        {"Default", "", false}, {"", "", false},           {"Plain", "", false},
        {"OldDigest", "", false}, {"HttpDigest", "realm-info", true}, {"Other", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authorityType);
        info.authorityType = c.authorityType;
        ASSERT_EQ(0, module->get_login_req_from_svrinfo(request, info, false));
        const Json::Value& params = request["params"];
        EXPECT_EQ("dev-1", params["deviceId"].asString());
        EXPECT_EQ("tok", params["proxyToken"].asString());
        EXPECT_EQ(c.authorityType, params["authorityType"].asString());
        if (c.authorityInfo != nullptr)
            EXPECT_EQ(c.authorityInfo, params["authorityInfo"].asString());
        else
            EXPECT_FALSE(params.isMember("authorityInfo"));
        EXPECT_EQ(c.random, params.isMember("random"));
    }
    // HttpDigest without its random sends no authority information.
    info.authorityType = "HttpDigest";
    info.random = nullptr;
    ASSERT_EQ(0, module->get_login_req_from_svrinfo(request, info, false));
    EXPECT_FALSE(request["params"].isMember("authorityInfo"));
}

TEST_F(LoginRequests, SecondRequestProofs)
{
    ServerInfo info{};
    info.userName = "operator";
    info.password = "p\xc3\xa4ss:word";
    info.passwordType = "Plain";
    session(info);

    Json::Value challenge;
    challenge["params"]["realm"] = "Login to ABC";
    challenge["params"]["random"] = "998877";
    challenge["params"]["encryption"] = "Default";
    Json::Value request;
    ASSERT_EQ(0, module->get_second_login_req(challenge, request));
    const std::string inner = md5Upper(std::string("operator:Login to ABC:") + info.password);
    EXPECT_EQ(md5Upper("operator:998877:" + inner), request["params"]["password"].asString());
    EXPECT_EQ("Default", request["params"]["passwordType"].asString());
    EXPECT_EQ("998877", request["params"]["random"].asString());
    EXPECT_EQ("Login to ABC", request["params"]["realm"].asString());
    EXPECT_EQ("global.login", request["method"].asString());

    challenge["params"]["encryption"] = "";
    ASSERT_EQ(0, module->get_second_login_req(challenge, request));
    EXPECT_EQ(32u, request["params"]["password"].asString().size());

    challenge["params"]["encryption"] = "OldDigest";
    ASSERT_EQ(0, module->get_second_login_req(challenge, request));
    EXPECT_EQ(info.password, request["params"]["password"].asString());
    EXPECT_EQ("Plain", request["params"]["passwordType"].asString());

    // Refusals: a challenge of an unknown form, a Default challenge without
    // its realm, no encryption text at all.
    challenge["params"]["encryption"] = "Rot13";
    EXPECT_EQ(-1, module->get_second_login_req(challenge, request));
    challenge["params"]["encryption"] = "Default";
    challenge["params"].removeMember("realm");
    EXPECT_EQ(-1, module->get_second_login_req(challenge, request));
    challenge["params"]["encryption"] = 5;
    EXPECT_EQ(-1, module->get_second_login_req(challenge, request));

    // A crypto library without MD5 gives no proof to send.
    challenge["params"]["encryption"] = "Default";
    challenge["params"]["realm"] = "Login to ABC";
    ASSERT_EQ(1, EVP_set_default_properties(nullptr, "fips=yes"));
    const int withoutMd5 = module->get_second_login_req(challenge, request);
    ASSERT_EQ(1, EVP_set_default_properties(nullptr, ""));
    EXPECT_EQ(-1, withoutMd5);
}

TEST_F(LoginRequests, SecondRequestHttpDigestSendsThePassword)
{
    ServerInfo info{};
    info.userName = "admin";
    info.password = "secret";
    info.authorityType = "HttpDigest";
    info.authorityInfo = "info";
    info.random = "42";
    session(info);
    Json::Value challenge;
    challenge["params"]["encryption"] = "Default";
    challenge["params"]["realm"] = "r";
    challenge["params"]["random"] = "n";
    Json::Value request;
    ASSERT_EQ(0, module->get_second_login_req(challenge, request));
    EXPECT_EQ("secret", request["params"]["password"].asString());
    EXPECT_EQ("42", request["params"]["random"].asString());
}

TEST_F(LoginRequests, SecondRequestNeedsCredentials)
{
    ServerInfo info{};
    info.userName = "admin";
    session(info);
    Json::Value challenge;
    challenge["params"]["encryption"] = "Basic";
    Json::Value request;
    EXPECT_EQ(-1, module->get_second_login_req(challenge, request));
}

TEST(ClientReplies, GetResponseResult)
{
    struct Case {
        const char* text;
        bool result;
        int code;
    };
    const Case cases[] = {
        {"{\"result\":true}", true, 200},
        {"{\"result\":false,\"error\":{\"code\":268894209,\"message\":\"x\"}}", false, 0x10070001},
        {"{\"result\":1}", true, 200},
        {"{\"result\":{\"a\":1}}", true, 200},
        {"{\"result\":null}", false, 200},
        {"{\"id\":3}", false, 200},
        {"[1,2]", false, 200},
        {"{\"result\":true,\"error\":{\"code\":\"7\"}}", true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json::Value reply;
        ASSERT_TRUE(Zolva::Utils::jsonParse(c.text, reply));
        Zolva::Infra::setLastError(1);
        int code = -1;
        EXPECT_EQ(c.result, CRPCModule::getResponseResult(reply, &code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.code == 200 ? 1u : static_cast<unsigned>(c.code), Zolva::Infra::getLastError());
    }
}

// A notification may name its subscription by either half of the key.
TEST(ClientKeys, SubscriptionKeyMatch)
{
    using namespace Zolva::RPCFramework;
    std::map<uint64_t, int> subs = {
        {makeSubscriptionKey(0, 5), 1},
        {makeSubscriptionKey(7, 9), 2},
        {makeSubscriptionKey(7, 11), 3},
    };
    struct Case {
        uint32_t proc, sid;
        int found;  // 0: none
    };
    const Case cases[] = {
        {0, 5, 1}, {7, 9, 2}, {7, 11, 3}, {7, 0, 2}, {0, 11, 3}, {8, 9, 2}, {8, 12, 0}, {0, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.proc) + "/" + std::to_string(c.sid));
        auto it = findSubscription(subs, makeSubscriptionKey(c.proc, c.sid));
        EXPECT_EQ(c.found, it == subs.end() ? 0 : it->second);
    }
}

} // namespace
} // namespace vl_test_ClientLoginRequestTest
