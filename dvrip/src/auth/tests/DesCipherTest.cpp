#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/auth/DesCipher.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DesCipherTest {

std::string hex(const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::vector<uint8_t> unhex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The independent reference (tests/des_reference.py), whose tables are
// proven against OpenSSL by its self test.
std::string reference(const std::string& args)
{
    const std::string cmd =
        std::string("python3 ") + VL_SOURCE_DIR + "/dvrip/src/tests/des_reference.py " + args;
    std::string out = TestSupport::runCommand(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

TEST(DesCipher, ReferenceTablesMatchOpenSsl)
{
    EXPECT_EQ(reference("--selftest"), "ok");
}

// Values of the login convention: the reference computes them from the
// rules alone (least significant bit first, S-box results least significant
// bit first, no exchange before the final permutation).
TEST(DesCipher, BlocksMatchTheLoginConvention)
{
    const char* cases[][2] = {
        {"133457799bbcdff1", "0123456789abcdef"},
        {"0000000000000000", "0000000000000000"},
        {"6d6276686c7a6b64", "61646d696e000000"},
        {"ffffffffffffffff", "0123456789abcdef"},
        {"0102030405060708", "fedcba9876543210"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> key = unhex(c[0]);
        const std::vector<uint8_t> data = unhex(c[1]);
        CDesCipher cipher;
        cipher.setKey(key.data(), key.size());
        uint8_t out[8];
        cipher.block(CDesCipher::encrypt, 1, data.data(), out);
        EXPECT_EQ(hex(out, 8), reference(std::string("block login e ") + c[0] + " " + c[1])) << c[0];
        cipher.block(CDesCipher::decrypt, 1, data.data(), out);
        EXPECT_EQ(hex(out, 8), reference(std::string("block login d ") + c[0] + " " + c[1])) << c[0];
        // The convention differs from the published one.
        EXPECT_NE(hex(out, 8), reference(std::string("block standard d ") + c[0] + " " + c[1])) << c[0];
    }
}

// Two values kept in the source, so a change of the reference shows too.
TEST(DesCipher, KnownLoginValues)
{
    const std::vector<uint8_t> key = unhex("133457799bbcdff1");
    const std::vector<uint8_t> data = unhex("0123456789abcdef");
    CDesCipher cipher;
    cipher.setKey(key.data(), key.size());
    uint8_t out[8];
    cipher.block(CDesCipher::encrypt, 1, data.data(), out);
    EXPECT_EQ(hex(out, 8), "d172a2135bdccb97");

    const std::vector<uint8_t> key10 = unhex("6d6276686c7a6b64617a");
    const uint8_t zeros[8] = {};
    ASSERT_EQ(decryptDesBuffer(out, zeros, 8, key10.data(), key10.size()), 8);
    EXPECT_EQ(hex(out, 8), "8bccf8d3fae6e0af");
}

TEST(DesCipher, DecryptUndoesEncryptForAnyKey)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int round = 0; round < 50; ++round) {
        uint8_t key[16];
        uint8_t data[8];
        for (uint8_t& b : key) {
            b = next();
        }
        for (uint8_t& b : data) {
            b = next();
        }
        CDesCipher cipher;
        cipher.setKey(key, 16);
        for (int half = 1; half <= 2; ++half) {
            uint8_t enc[8];
            uint8_t dec[8];
            cipher.block(CDesCipher::encrypt, half, data, enc);
            cipher.block(CDesCipher::decrypt, half, enc, dec);
            EXPECT_EQ(hex(dec, 8), hex(data, 8));
        }
    }
}

// The key length chooses single or triple DES; the buffer decoder matches
// the reference for each, including the default login key's length (10).
TEST(DesCipher, BufferDecoderKeyModes)
{
    const std::string data = "00112233445566778899aabbccddeeff0123456789abcdef";
    const char* keys[] = {
        "6d6276686c7a6b64",                         // 8 bytes: single
        "6d6276686c7a6b6461",                       // 9 bytes: triple, padded
        "6d6276686c7a6b64617a",                     // 10 bytes
        "000102030405060708090a0b0c0d0e0f",         // 16 bytes
        "01",                                       // short single key
    };
    for (const char* k : keys) {
        const std::vector<uint8_t> key = unhex(k);
        std::vector<uint8_t> in = unhex(data);
        std::vector<uint8_t> out(in.size(), 0xAA);
        ASSERT_EQ(decryptDesBuffer(out.data(), in.data(), in.size(), key.data(), key.size()),
                  static_cast<int>(in.size()));
        EXPECT_EQ(hex(out.data(), out.size()), reference(std::string("decrypt-buffer ") + k + " " + data)) << k;
        // In place gives the same bytes.
        ASSERT_EQ(decryptDesBuffer(in.data(), in.data(), in.size(), key.data(), key.size()),
                  static_cast<int>(in.size()));
        EXPECT_EQ(in, out) << k;
    }

    // Key bytes after the 16th are ignored; 9 bytes pad the second half with
    // zeros, exactly as a 16-byte key ending in zeros.
    const std::vector<uint8_t> in = unhex(data);
    const std::vector<uint8_t> key17 = unhex("000102030405060708090a0b0c0d0e0fff");
    const std::vector<uint8_t> key16 = unhex("000102030405060708090a0b0c0d0e0f");
    std::vector<uint8_t> a(in.size());
    std::vector<uint8_t> b(in.size());
    decryptDesBuffer(a.data(), in.data(), in.size(), key17.data(), key17.size());
    decryptDesBuffer(b.data(), in.data(), in.size(), key16.data(), key16.size());
    EXPECT_EQ(a, b);
    const std::vector<uint8_t> key9 = unhex("0102030405060708aa");
    const std::vector<uint8_t> key16z = unhex("0102030405060708aa00000000000000");
    decryptDesBuffer(a.data(), in.data(), in.size(), key9.data(), key9.size());
    decryptDesBuffer(b.data(), in.data(), in.size(), key16z.data(), key16z.size());
    EXPECT_EQ(a, b);

    CDesCipher single;
    single.setKey(key16.data(), 8);
    EXPECT_FALSE(single.isTriple());
    CDesCipher triple;
    triple.setKey(key9.data(), 9);
    EXPECT_TRUE(triple.isTriple());
}

TEST(DesCipher, BufferDecoderRefusesBadArguments)
{
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t in[16] = {};
    uint8_t out[16];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(decryptDesBuffer(out, in, 12, key, 8), -1);
    for (uint8_t b : out) {
        EXPECT_EQ(b, 0x5A);
    }
    EXPECT_EQ(decryptDesBuffer(out, in, 0, key, 8), 0);
    EXPECT_EQ(decryptDesBuffer(nullptr, in, 8, key, 8), -1);
    EXPECT_EQ(decryptDesBuffer(out, nullptr, 8, key, 8), -1);
    EXPECT_EQ(decryptDesBuffer(out, in, 8, nullptr, 8), -1);
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
