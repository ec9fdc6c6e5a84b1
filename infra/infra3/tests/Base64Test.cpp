#include "infra/infra3/Base64.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace vl_test_Base64Test {

using namespace Zolva::Infra;

namespace {

std::string encode(const std::string& in)
{
    std::vector<char> out(base64EncodedSize(int(in.size())));
    int n = base64Encode(out.data(), in.data(), int(in.size()));
    EXPECT_EQ(n, int(out.size()));
    EXPECT_EQ(out[n - 1], '\0');
    return std::string(out.data());
}

} // namespace

// RFC 4648 section 10.
TEST(Base64, Rfc4648Vectors)
{
    const char* cases[][2] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(encode(c[0]), c[1]);
        char out[16];
        std::memset(out, 'x', sizeof out);
        int n = base64Decode(out, c[1], sizeof out);
        EXPECT_EQ(n, int(std::strlen(c[0]))) << c[1];
        EXPECT_EQ(std::string(out, n), c[0]);
        EXPECT_EQ(out[n], '\0');
    }
    char one[1];
    EXPECT_EQ(base64Encode(one, "", 0), 1);
    EXPECT_EQ(one[0], '\0');
}

TEST(Base64, RandomBytesMatchOpenSsl)
{
    std::mt19937 rng(7);
    for (int len = 0; len < 300; ++len) {
        std::string in(len, '\0');
        for (char& c : in) c = char(rng());
        std::vector<unsigned char> ref(4 * ((len + 2) / 3) + 1);
        EVP_EncodeBlock(ref.data(), reinterpret_cast<const unsigned char*>(in.data()), len);
        std::string text = encode(in);
        ASSERT_EQ(text, reinterpret_cast<const char*>(ref.data())) << len;

        std::vector<char> back(base64DecodedSize(text.c_str()));
        ASSERT_EQ(int(back.size()), len + 1);
        ASSERT_EQ(base64Decode(back.data(), text.c_str(), int(back.size())), len);
        ASSERT_EQ(std::memcmp(back.data(), in.data(), len), 0);
    }
}

TEST(Base64, DecodeStopsAtFirstCharacterOutsideAlphabet)
{
    struct Case {
        const char* text;
        int bytes;
        const char* expect;
    };
    const Case cases[] = {
        {"Zm8=Zm9v", 2, "fo"},   // padding ends the text
        {"Zm9v Zm9v", 3, "foo"}, // so does a space
        {"Zm9\nv", 2, "fo"},
        {"Zm9vY", 3, "foo"},     // a lone last character gives nothing
        {"Zm9vYg", 4, "foob"},
        {"*Zm9v", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        EXPECT_EQ(base64DecodedSize(c.text), c.bytes + 1) << c.text;
        ASSERT_EQ(base64Decode(out, c.text, sizeof out), c.bytes) << c.text;
        EXPECT_EQ(std::string(out, c.bytes), c.expect);
        EXPECT_EQ(out[c.bytes], '\0');
    }
    char out[4];
    EXPECT_EQ(base64Decode(out, nullptr, sizeof out), 0);
}

// The text usually comes from a peer: it must never write past the bound.
TEST(Base64, DecodeRefusesOutputThatDoesNotFit)
{
    std::string text(4000, 'A');
    std::vector<char> out(3001, 'z');
    EXPECT_EQ(base64Decode(out.data(), text.c_str(), 3000), -1); // 3000 bytes + zero
    EXPECT_EQ(out[0], 'z');
    EXPECT_EQ(base64Decode(out.data(), text.c_str(), 3001), 3000);
    EXPECT_EQ(base64Decode(out.data(), "Zm9v", 3), -1);
    EXPECT_EQ(base64Decode(out.data(), "Zm9v", 0), -1);
    EXPECT_EQ(base64Decode(nullptr, "Zm9v", 100), -1);
    EXPECT_EQ(base64Decode(out.data(), "Zm9v", 4), 3);
}

} // namespace vl_test_Base64Test
