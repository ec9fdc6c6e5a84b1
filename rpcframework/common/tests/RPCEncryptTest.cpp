#include <gtest/gtest.h>

#include <json/value.h>

#include <string>
#include <vector>

#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCEncrypt.h"
#include "rpcframework/common/encrypt/Encrypt.h"
#include "rpcframework/common/tests/CipherTools.h"

namespace vl_test_RPCEncryptTest {
namespace {

using Zolva::Memory::CPacket;
using Zolva::RPCServer::CRPCEncrypt;

// First in the file: the other tests change the setting.
TEST(RPCEncryptSettings, KeyFilesDefaultAndSet)
{
    EXPECT_EQ("/usr/bin/ssl/cacert.pem", CRPCEncrypt::certificateFile());
    EXPECT_EQ("/usr/bin/ssl/privkey.pem", CRPCEncrypt::privateKeyFile());
    CRPCEncrypt::setKeyFiles("/a/cert.pem", "/a/key.pem");
    EXPECT_EQ("/a/cert.pem", CRPCEncrypt::certificateFile());
    EXPECT_EQ("/a/key.pem", CRPCEncrypt::privateKeyFile());
}

// A plain handler of a service: counts its calls and echoes its params.
struct EchoService {
    int calls = 0;
    Json::Value seen;
    bool writeParams = true;
    std::string bigText;

    int handle(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        ++calls;
        seen = request;
        response["result"] = true;
        if (!bigText.empty())
            response["params"]["blob"] = bigText;
        else if (writeParams)
            response["params"]["echo"] = request["params"];
        return 1;
    }

    CRPCEncrypt::SecureProc proc() { return CRPCEncrypt::SecureProc(&EchoService::handle, this); }
};

std::vector<unsigned char> keyOf(size_t n)
{
    std::vector<unsigned char> key(n);
    for (size_t i = 0; i < n; ++i)
        key[i] = static_cast<unsigned char>(0xA0 + i);
    return key;
}

class SecureCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRPCEncrypt::setKeyFiles(CipherTools::certFile(), CipherTools::keyFile());
        cipher = CRPCEncrypt::instance();
        // The keys are process-wide: make sure these are loaded whatever
        // ran before in this process.
        ASSERT_EQ(0, Zolva::Encrypt::CEncrypt().SetKeys(CipherTools::certFile().c_str(),
                                                         CipherTools::keyFile().c_str()));
    }

    Json::Value secureRequest(const std::string& cipherName, const std::string& padding,
                              const std::vector<unsigned char>& key, const std::string& params)
    {
        Json::Value request(Json::objectValue);
        request["method"] = "DockUser.addUser";
        request["id"] = 7;
        request["session"] = 99;
        request["params"]["salt"] = CipherTools::saltFor(key, padding);
        request["params"]["cipher"] = cipherName;
        request["params"]["content"] = CipherTools::contentFor(key, params);
        return request;
    }

    CRPCEncrypt* cipher = nullptr;
    EchoService service;
    CPacket requestExt;
    CPacket responseExt;
};

TEST_F(SecureCall, SchemesByCipherName)
{
    struct Case {
        const char* name;
        const char* opensslPadding;
        size_t keyBytes;
    };
    const Case cases[] = {
        {"RPAC-128", "pkcs1", 16}, {"RPAC-192", "pkcs1", 24}, {"RPAC-256", "pkcs1", 32},
        {"ROAE-128", "oaep", 16},  {"ROAE-256", "oaep", 32},  {"AES-256", "pkcs1", 32},
        {"plain", "pkcs1", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = keyOf(c.keyBytes);
        Json::Value request = secureRequest(c.name, c.opensslPadding, key,
                                            "{\"Name\":\"dock\",\"Password\":\"pw\"}");
        Json::Value response;
        const int before = service.calls;
        ASSERT_TRUE(cipher->secureCall(service.proc(), request, requestExt, response, responseExt));
        EXPECT_EQ(before + 1, service.calls);
        EXPECT_EQ("dock", service.seen["params"]["Name"].asString());
        EXPECT_EQ(7, service.seen["id"].asInt());
        EXPECT_TRUE(response["result"].asBool());
        ASSERT_EQ(1u, response["params"].size());
        const std::string text =
            CipherTools::decryptContent(key, response["params"]["content"].asString());
        Json::Value reply;
        ASSERT_TRUE(Zolva::Utils::jsonParse(text.c_str(), text.c_str() + std::strlen(text.c_str()), reply));
        EXPECT_EQ("pw", reply["echo"]["Password"].asString());
        // The original request is left as it came.
        EXPECT_TRUE(request["params"].isMember("salt"));
    }
}

TEST_F(SecureCall, ReplyWithoutParamsPassesInClear)
{
    service.writeParams = false;
    const auto key = keyOf(16);
    Json::Value request = secureRequest("RPAC-128", "pkcs1", key, "{\"contact\":\"x\"}");
    Json::Value response;
    ASSERT_TRUE(cipher->secureCall(service.proc(), request, requestExt, response, responseExt));
    EXPECT_EQ(1, service.calls);
    EXPECT_TRUE(response["result"].asBool());
    EXPECT_FALSE(response.isMember("params"));
}

// Every failure before the handler leaves an answer: "result" false and
// the server's internal error, and the handler never runs.
TEST_F(SecureCall, FailuresBeforeTheHandlerStillAnswer)
{
    const auto key = keyOf(16);
    const Json::Value good = secureRequest("RPAC-128", "pkcs1", key, "{\"a\":1}");

    std::vector<std::pair<std::string, Json::Value>> requests;
    Json::Value r = good;
    r["params"].removeMember("salt");
    requests.emplace_back("no salt", r);
    r = good;
    r["params"]["cipher"] = 5;
    requests.emplace_back("cipher not text", r);
    r = good;
    r["params"] = "text";
    requests.emplace_back("params not object", r);
    requests.emplace_back("request not object", Json::Value(Json::arrayValue));
    r = good;
    r["params"]["cipher"] = "RPAC-256";  // salt holds a 16-byte key
    requests.emplace_back("key length mismatch", r);
    r = good;
    r["params"]["cipher"] = "ROAE-128";  // salt was made with PKCS #1 v1.5
    requests.emplace_back("wrong padding", r);
    r = good;
    r["params"]["salt"] = std::string(5000, 'A');
    requests.emplace_back("salt too long", r);
    r = good;
    r["params"]["content"] = CipherTools::contentFor(key, "{broken");
    requests.emplace_back("content not JSON", r);
    r = good;
    r["params"]["content"] = "@@@";
    requests.emplace_back("content not Base64", r);

    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        Zolva::Infra::setLastError(0);
        Json::Value response;
        EXPECT_FALSE(cipher->secureCall(service.proc(), request, requestExt, response, responseExt));
        EXPECT_EQ(0, service.calls);
        ASSERT_TRUE(response.isObject());
        EXPECT_FALSE(response["result"].asBool());
        EXPECT_TRUE(response["result"].isBool());
        EXPECT_EQ(0x10070004u, Zolva::Infra::getLastError());
    }

    Json::Value response;
    EXPECT_FALSE(cipher->secureCall(CRPCEncrypt::SecureProc(), good, requestExt, response,
                                    responseExt));
    EXPECT_FALSE(response["result"].asBool());
}

// A reply too large to encrypt never goes out in clear.
TEST_F(SecureCall, UnencryptableReplyDropsPlainParams)
{
    service.bigText = std::string(50000, 's');
    const auto key = keyOf(32);
    const Json::Value request = secureRequest("ROAE-256", "oaep", key, "{\"a\":1}");
    Json::Value response;
    Zolva::Infra::setLastError(0);
    EXPECT_FALSE(cipher->secureCall(service.proc(), request, requestExt, response, responseExt));
    EXPECT_EQ(1, service.calls);
    EXPECT_FALSE(response.isMember("params"));
    EXPECT_FALSE(response["result"].asBool());
    EXPECT_EQ(0x10070004u, Zolva::Infra::getLastError());
}

TEST_F(SecureCall, WithoutKeysEveryCallFailsAtTheSalt)
{
    Zolva::Encrypt::CEncrypt::ClearKeys();
    const auto key = keyOf(16);
    const Json::Value request = secureRequest("RPAC-128", "pkcs1", key, "{\"a\":1}");
    Json::Value response;
    EXPECT_FALSE(cipher->secureCall(service.proc(), request, requestExt, response, responseExt));
    EXPECT_EQ(0, service.calls);
    EXPECT_FALSE(response["result"].asBool());
}

} // namespace
} // namespace vl_test_RPCEncryptTest
