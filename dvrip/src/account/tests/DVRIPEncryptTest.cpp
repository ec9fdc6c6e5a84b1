#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/account/DVRIPEncrypt.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DVRIPEncryptTest {

// A cipher that answers "<user>:<password>:" and the text reversed; a text
// starting with "big" makes it replace the buffer with a larger one, and a
// decrypt of "bad" fails.
class FakeCipher : public DVRIPTest::TFake<RPCServer::IRPCCipher> {
public:
    bool encrypt(const char* text, unsigned length, const std::string& salt, const std::string& cipher,
                 char** buffer, unsigned* size) override
    {
        lastSize = *size;
        std::string result = cipher + ":" + salt + ":" + std::string(text, length);
        std::reverse(result.begin() + static_cast<long>(cipher.size() + salt.size() + 2), result.end());
        if (result.size() > *size) {
            std::free(*buffer);
            *buffer = static_cast<char*>(std::malloc(result.size()));
        }
        std::memcpy(*buffer, result.data(), result.size());
        *size = static_cast<unsigned>(result.size());
        return true;
    }
    bool decrypt(const char* text, unsigned length, const std::string&, const std::string&, char** buffer,
                 unsigned* size) override
    {
        lastSize = *size;
        if (std::string(text, length) == "bad") {
            return false;
        }
        std::memcpy(*buffer, text, length);
        *size = length;
        return true;
    }
    unsigned lastSize = 0;
};

const uint8_t kData[] = {'a', 'b', 'c'};

TEST(DVRIPEncrypt, WithoutCipherComponentBothFail)
{
    Component::initComponentFramework();
    CABuffer out;
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Encrypt(kData, 3, "pw", "admin", out));
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Decrypt(kData, 3, "pw", "admin", out));
    EXPECT_EQ(out.length(), 0u);
}

TEST(DVRIPEncrypt, ResultsAreAppended)
{
    Component::initComponentFramework();
    FakeCipher cipher;
    DVRIPTest::TFakeFactory<RPCServer::IRPCCipher> factory(&cipher);
    CABuffer out;
    out.append("X", 1);
    ASSERT_TRUE(DVRIPEncrypt::instance()->DVRIP_Encrypt(kData, 3, "pw", "admin", out));
    EXPECT_EQ(cipher.lastSize, 6u); // twice the length
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), out.length()), "Xadmin:pw:cba");
    ASSERT_TRUE(DVRIPEncrypt::instance()->DVRIP_Decrypt(kData, 3, "pw", "admin", out));
    EXPECT_EQ(cipher.lastSize, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), out.length()), "Xadmin:pw:cbaabc");

    const uint8_t bad[] = {'b', 'a', 'd'};
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Decrypt(bad, 3, "pw", "admin", out));
    EXPECT_EQ(out.length(), 16u);
    // Missing arguments.
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Encrypt(nullptr, 3, "pw", "admin", out));
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Encrypt(kData, 0, "pw", "admin", out));
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Encrypt(kData, 3, nullptr, "admin", out));
    EXPECT_FALSE(DVRIPEncrypt::instance()->DVRIP_Decrypt(kData, 3, "pw", nullptr, out));
    EXPECT_EQ(out.length(), 16u);
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
