#include "streampackage/tool/Aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl_test_AesTest {

using namespace Zolva::StreamPackage;

using Bytes = std::vector<uint8_t>;

namespace {

Bytes hex(const std::string& s)
{
    Bytes out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        out.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    }
    return out;
}

const char* kPlain = "00112233445566778899aabbccddeeff";
const char* kKey256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

}  // namespace

// FIPS-197 appendix C.1 to C.3.
TEST(Aes, Fips197Vectors)
{
    struct Case { const char* key; const char* cipher; };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {kKey256, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        CAes aes;
        Bytes key = hex(c.key);
        ASSERT_TRUE(aes.SetKey(key.data(), uint32_t(key.size()))) << c.key;
        EXPECT_TRUE(aes.HasKey());

        // Two copies of the block: each is enciphered on its own (no chaining).
        Bytes plain = hex(kPlain);
        plain.insert(plain.end(), plain.begin(), plain.end());
        Bytes out(32);
        uint32_t capacity = 32;
        ASSERT_TRUE(aes.Encrypt(plain.data(), 32, out.data(), &capacity));
        EXPECT_EQ(capacity, 32u);
        Bytes expected = hex(c.cipher);
        expected.insert(expected.end(), expected.begin(), expected.end());
        EXPECT_EQ(out, expected) << c.key;

        Bytes back(32);
        capacity = 32;
        ASSERT_TRUE(aes.Decrypt(out.data(), 32, back.data(), &capacity));
        EXPECT_EQ(back, plain);

        // In place, as the ZVAV writer's callers may use it.
        ASSERT_TRUE(aes.Decrypt(out.data(), 32, out.data(), &capacity));
        EXPECT_EQ(out, plain);
    }
}

TEST(Aes, LengthsAndCapacity)
{
    CAes aes;
    Bytes key = hex(kKey256);
    Bytes src(40, 0x11), dst(40, 0xEE);
    uint32_t capacity = 32;
    EXPECT_FALSE(aes.Encrypt(src.data(), 40, dst.data(), &capacity));  // no key yet
    ASSERT_TRUE(aes.SetKey(key.data(), 32));

    capacity = 32;
    ASSERT_TRUE(aes.Encrypt(src.data(), 40, dst.data(), &capacity));
    EXPECT_EQ(capacity, 32u);
    EXPECT_EQ(Bytes(dst.begin() + 32, dst.end()), Bytes(8, 0xEE));  // tail untouched

    capacity = 31;
    EXPECT_FALSE(aes.Encrypt(src.data(), 40, dst.data(), &capacity));
    capacity = 40;
    EXPECT_FALSE(aes.Encrypt(src.data(), 15, dst.data(), &capacity));
    EXPECT_FALSE(aes.Encrypt(nullptr, 32, dst.data(), &capacity));
    EXPECT_FALSE(aes.Encrypt(src.data(), 32, nullptr, &capacity));

    capacity = 40;
    EXPECT_TRUE(aes.Decrypt(src.data(), 15, dst.data(), &capacity));
    EXPECT_EQ(capacity, 0u);
    capacity = 15;
    EXPECT_FALSE(aes.Decrypt(src.data(), 16, dst.data(), &capacity));
    EXPECT_FALSE(aes.Decrypt(nullptr, 16, dst.data(), &capacity));
}

TEST(Aes, SetKeyRules)
{
    Bytes key = hex(kKey256);
    CAes aes;
    EXPECT_FALSE(aes.HasKey());
    ASSERT_TRUE(aes.SetKey(key.data(), 16));
    EXPECT_TRUE(aes.SetKey(key.data(), 16));  // the same key again

    // Refused outright: the earlier key stays.
    EXPECT_FALSE(aes.SetKey(nullptr, 16));
    EXPECT_FALSE(aes.SetKey(key.data(), 0));
    EXPECT_FALSE(aes.SetKey(key.data(), 15));
    Bytes long64(64, 1);
    EXPECT_FALSE(aes.SetKey(long64.data(), 64));
    EXPECT_TRUE(aes.HasKey());
    Bytes block = hex(kPlain), out(16);
    uint32_t capacity = 16;
    ASSERT_TRUE(aes.Encrypt(block.data(), 16, out.data(), &capacity));
    EXPECT_EQ(out, hex("69c4e0d86a7b0430d8cdb78070b4c55a"));  // still the 16-byte key

    // An even length that is no AES key size drops the key; so does 1.
    EXPECT_FALSE(aes.SetKey(key.data(), 20));
    EXPECT_FALSE(aes.HasKey());
    ASSERT_TRUE(aes.SetKey(key.data(), 24));
    EXPECT_FALSE(aes.SetKey(key.data(), 1));
    EXPECT_FALSE(aes.HasKey());
}

} // namespace vl_test_AesTest
