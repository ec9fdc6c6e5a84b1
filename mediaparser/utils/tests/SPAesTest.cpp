// AES against the FIPS-197 appendix C vectors and OpenSSL's AES-ECB.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "mediaparser/utils/SPAes.h"

namespace vl_test_SPAesTest {

using namespace Zolva::StreamParser;

namespace {

std::vector<uint8_t> hex(const char* s)
{
    std::vector<uint8_t> out;
    for (; s[0] && s[1]; s += 2)
        out.push_back(uint8_t(std::stoi(std::string(s, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> opensslEcb(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in)
{
    const EVP_CIPHER* c = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, c, nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<uint8_t> out(in.size());
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n));
    return out;
}

} // namespace

TEST(SPAes, Fips197Vectors)
{
    const auto plain = hex("00112233445566778899aabbccddeeff");
    struct Case {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        auto key = hex(c.key);
        CSPAes aes;
        ASSERT_TRUE(aes.SetKey(key.data(), int(key.size())));
        EXPECT_TRUE(aes.HasKey());
        std::vector<uint8_t> out(16);
        int outLen = 16;
        ASSERT_TRUE(aes.Encrypt(plain.data(), 16, out.data(), &outLen));
        EXPECT_EQ(outLen, 16);
        EXPECT_EQ(out, hex(c.cipher)) << c.key;
        std::vector<uint8_t> back(16);
        ASSERT_TRUE(aes.Decrypt(out.data(), 16, back.data(), &outLen));
        EXPECT_EQ(back, plain);
    }
}

TEST(SPAes, WholeBlocksMatchOpenSslAndPartialBlockIsLeftOut)
{
    std::mt19937 rng(3);
    for (size_t keyLen : {16u, 24u, 32u}) {
        std::vector<uint8_t> key(keyLen), in(40);
        for (auto& b : key)
            b = uint8_t(rng());
        for (auto& b : in)
            b = uint8_t(rng());
        CSPAes aes;
        ASSERT_TRUE(aes.SetKey(key.data(), int(keyLen)));
        std::vector<uint8_t> out(40, 0xEE);
        int outLen = 40;
        ASSERT_TRUE(aes.Encrypt(in.data(), 40, out.data(), &outLen));
        EXPECT_EQ(outLen, 32);
        std::vector<uint8_t> expected = opensslEcb(key, std::vector<uint8_t>(in.begin(), in.begin() + 32));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_EQ(out[32], 0xEE); // the trailing partial block is not copied
        // In place, back again.
        int len = 32;
        ASSERT_TRUE(aes.Decrypt(out.data(), 32, out.data(), &len));
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + 32, out.begin()));
    }
}

TEST(SPAes, KeyAndArgumentChecks)
{
    CSPAes aes;
    uint8_t key[64] = {1};
    EXPECT_FALSE(aes.HasKey());
    for (int bad : {0, 1, 8, 15, 20, 33, 64, 100})
        EXPECT_FALSE(aes.SetKey(key, bad)) << bad;
    EXPECT_FALSE(aes.HasKey());
    EXPECT_FALSE(aes.SetKey(nullptr, 16));
    ASSERT_TRUE(aes.SetKey(key, 16));
    EXPECT_FALSE(aes.SetKey(key, 20)); // a refused key also drops the old one
    EXPECT_FALSE(aes.HasKey());
    ASSERT_TRUE(aes.SetKey(key, 16));

    uint8_t buf[48] = {};
    int len = 48;
    EXPECT_FALSE(aes.Encrypt(buf, 15, buf, &len));
    EXPECT_FALSE(aes.Encrypt(nullptr, 32, buf, &len));
    len = 31;
    EXPECT_FALSE(aes.Encrypt(buf, 32, buf, &len));
    EXPECT_FALSE(aes.Decrypt(buf, 32, buf, &len));
    len = 48;
    EXPECT_TRUE(aes.Decrypt(buf, 10, buf, &len));
    EXPECT_EQ(len, 0);

    CSPAes noKey;
    len = 48;
    EXPECT_FALSE(noKey.Encrypt(buf, 32, buf, &len));
}

} // namespace vl_test_SPAesTest
