// AES-CBC and AES-CFB-128, the RSA key's numbers and public-key text, and
// packet encryption, judged by openssl enc, x509 and rsa.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "infra/memory/Packet.h"
#include "rpcframework/common/encrypt/Codec.h"
#include "rpcframework/common/encrypt/Crypto.h"
#include "rpcframework/common/encrypt/Encrypt.h"
#include "rpcframework/common/tests/CipherTools.h"

namespace vl_test_EncryptModesTest {
namespace {

using namespace Zolva::Encrypt;
using CipherTools::fromHex;
using CipherTools::toHex;
using Zolva::Memory::CPacket;

using Bytes = std::vector<unsigned char>;

Bytes pattern(size_t n, unsigned char seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed + 13 * i) | 1; // never zero
    return b;
}

// `openssl enc` of the zero-padded input, raw bytes out.
Bytes opensslEnc(const std::string& cipher, bool decrypt, const Bytes& key, const Bytes& iv,
                 const Bytes& in)
{
    const std::string file = CipherTools::writeFile("modes.bin", std::string(in.begin(), in.end()));
    bool ok = false;
    std::string out = CipherTools::run("openssl enc " + std::string(decrypt ? "-d " : "") + cipher +
                                           " -nopad -K " + toHex(key) +
                                           (iv.empty() ? "" : " -iv " + toHex(iv)) + " -in '" +
                                           file + "'",
                                       &ok);
    EXPECT_TRUE(ok) << cipher;
    return Bytes(out.begin(), out.end());
}

using AesOp = int (CCrypto::*)(const unsigned char*, int, const unsigned char*, int,
                               const unsigned char*, unsigned char*);

struct Mode {
    const char* name;
    AesOp encrypt;
    AesOp decrypt;
    bool stripsZeros;
};

const Mode kModes[] = {
    {"cbc", &CCrypto::AesCbcEncrypt, &CCrypto::AesCbcDecrypt, true},
    {"cfb", &CCrypto::AesCfbEncrypt, &CCrypto::AesCfbDecrypt, false},
};

// SP 800-38A F.2.1 and F.3.13, first block.
TEST(Crypto, AesCbcAndCfbPublishedVectors)
{
    const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    CCrypto c;
    unsigned char out[16];
    ASSERT_EQ(16, c.AesCbcEncrypt(key.data(), 128, iv.data(), 16, plain.data(), out));
    EXPECT_EQ("7649ABAC8119B246CEE98E9B12E9197D", toHex(Bytes(out, out + 16)));
    ASSERT_EQ(16, c.AesCfbEncrypt(key.data(), 128, iv.data(), 16, plain.data(), out));
    EXPECT_EQ("3B3FD92EB72DAD20333449F8E83CFB4A", toHex(Bytes(out, out + 16)));
}

// Our ciphertext equals openssl's for every key size, mode and a short,
// a whole-block and a ragged length; openssl's decrypts with ours.
TEST(Crypto, AesCbcAndCfbMatchOpensslEnc)
{
    CCrypto c;
    for (const Mode& m : kModes) {
        for (int bits : {128, 192, 256}) {
            for (size_t length : {size_t(1), size_t(16), size_t(37)}) {
                SCOPED_TRACE(std::string(m.name) + " " + std::to_string(bits) + " " +
                             std::to_string(length));
                const Bytes key = pattern(bits / 8, 3);
                const Bytes iv = pattern(16, 99);
                const Bytes ivCopy = iv;
                const Bytes plain = pattern(length, 40);
                Bytes padded = plain;
                padded.resize((length + 15) / 16 * 16, 0);

                Bytes ours(padded.size());
                ASSERT_EQ(int(padded.size()), (c.*m.encrypt)(key.data(), bits, iv.data(), int(length),
                                                            plain.data(), ours.data()));
                EXPECT_EQ(iv, ivCopy); // the caller's vector is not advanced
                const std::string cipher = "-aes-" + std::to_string(bits) + "-" + m.name;
                EXPECT_EQ(toHex(opensslEnc(cipher, false, key, iv, padded)), toHex(ours));

                Bytes back(ours.size());
                const int n = (c.*m.decrypt)(key.data(), bits, iv.data(), int(ours.size()), ours.data(),
                                             back.data());
                ASSERT_EQ(m.stripsZeros ? int(length) : int(padded.size()), n);
                EXPECT_EQ(toHex(padded), toHex(back));
            }
        }
    }
    // CFB is a stream mode: openssl's ragged ciphertext decrypts as it is.
    const Bytes key = pattern(16, 5), iv = pattern(16, 6), plain = pattern(21, 7);
    const Bytes theirs = opensslEnc("-aes-128-cfb", false, key, iv, plain);
    ASSERT_EQ(21u, theirs.size());
    Bytes back(21);
    EXPECT_EQ(21, c.AesCfbDecrypt(key.data(), 128, iv.data(), 21, theirs.data(), back.data()));
    EXPECT_EQ(plain, back);
}

TEST(Crypto, AesCbcAndCfbRefuseBadArguments)
{
    CCrypto c;
    unsigned char key[32] = {}, iv[16] = {}, in[32] = {1}, out[32];
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(-1, (c.*m.encrypt)(key, 64, iv, 16, in, out));
        EXPECT_EQ(-1, (c.*m.encrypt)(key, 128, nullptr, 16, in, out));
        EXPECT_EQ(-1, (c.*m.encrypt)(key, 128, iv, 0, in, out));
        EXPECT_EQ(-1, (c.*m.decrypt)(key, 128, iv, 0, in, out));
        EXPECT_EQ(-1, (c.*m.decrypt)(key, 256, iv, 16, nullptr, out));
    }
    EXPECT_EQ(-1, c.AesCbcDecrypt(key, 128, iv, 15, in, out));
    EXPECT_EQ(-1, c.AesEcbEncrypt(key, 128, 0x7FFFFFFF, in, out)); // rounding would overflow
}

class KeyNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, CEncrypt().SetKeys(CipherTools::certFile().c_str(),
                                        CipherTools::keyFile().c_str()));
    }
    void TearDown() override { CEncrypt::ClearKeys(); }
};

// The colon-separated hex block under `label` in `openssl rsa -text`,
// without leading zero bytes.
std::string textBlock(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    if (at == std::string::npos)
        return "";
    std::string hex;
    for (size_t i = text.find('\n', at) + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n' && (i + 1 >= text.size() || text[i + 1] != ' '))
            break;
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    while (hex.size() >= 2 && hex.compare(0, 2, "00") == 0)
        hex.erase(0, 2);
    return hex;
}

TEST_F(KeyNumbers, PublicKeyTextAndExponentsMatchOpenssl)
{
    bool ok = false;
    std::string modulus = CipherTools::run(
        "openssl x509 -noout -modulus -in '" + CipherTools::certFile() + "'", &ok);
    ASSERT_TRUE(ok);
    modulus = modulus.substr(modulus.find('=') + 1);
    modulus.erase(modulus.find_last_not_of("\r\n") + 1);
    const std::string want = "N:" + modulus + ",E:010001";

    CEncrypt enc;
    std::vector<char> text(want.size() + 1, 'x');
    ASSERT_TRUE(enc.PublicKeyText(text.data(), int(text.size())));
    EXPECT_EQ(want, std::string(text.data()));
    EXPECT_FALSE(enc.PublicKeyText(text.data(), int(text.size()) - 1));
    EXPECT_FALSE(enc.PublicKeyText(nullptr, 4096));

    const std::string dump =
        CipherTools::run("openssl rsa -noout -text -in '" + CipherTools::keyFile() + "'", &ok);
    ASSERT_TRUE(ok);
    EVP_PKEY* key = nullptr;
    CCrypto c;
    ASSERT_EQ(0, c.LoadKey(CipherTools::keyFile().c_str(), &key, true));
    ASSERT_NE(nullptr, key);
    unsigned char bytes[512];
    int n = c.RsaPrivateExponent(key, bytes, sizeof bytes);
    ASSERT_GT(n, 0);
    EXPECT_EQ(textBlock(dump, "privateExponent:"), toHex(Bytes(bytes, bytes + n)));
    n = c.RsaModulus(key, bytes, sizeof bytes);
    EXPECT_EQ(modulus, toHex(Bytes(bytes, bytes + std::max(n, 0))));
    EXPECT_EQ(-2, c.RsaModulus(key, bytes, 255)); // 2048 bits need 256 bytes
    EVP_PKEY_free(key);

    // A public key has no private exponent.
    ASSERT_EQ(0, c.LoadKey(CipherTools::certFile().c_str(), &key, false));
    EXPECT_EQ(-1, c.RsaPrivateExponent(key, bytes, sizeof bytes));
    EVP_PKEY_free(key);
}

TEST(Keys3, PublicKeyTextWithoutKeyIsRefused)
{
    CEncrypt::ClearKeys();
    char text[1024];
    EXPECT_FALSE(CEncrypt().PublicKeyText(text, sizeof text));
}

// Short packets too: the ciphertext of one byte is a whole block.
TEST(Codec, PacketEncodeAndDecode)
{
    CCodec codec(nullptr, nullptr);
    const Bytes key = pattern(32, 17);
    for (size_t length : {size_t(1), size_t(15), size_t(16), size_t(100)}) {
        SCOPED_TRACE(length);
        const Bytes plain = pattern(length, 60);
        CPacket in(length); // a new packet's size is its capacity
        ASSERT_EQ(length, in.size());
        std::memcpy(in.getBuffer(), plain.data(), length);
        CPacket enc;
        ASSERT_EQ(0, codec.Packet_encode(key.data(), 32, in, enc));
        const size_t padded = (length + 15) / 16 * 16;
        ASSERT_EQ(padded, enc.size());
        EXPECT_GE(enc.capacity(), 2 * length + 1);
        Bytes padPlain = plain;
        padPlain.resize(padded, 0);
        EXPECT_EQ(toHex(opensslEnc("-aes-256-ecb", false, key, {}, padPlain)),
                  toHex(Bytes(enc.getBuffer(), enc.getBuffer() + enc.size())));

        CPacket dec;
        ASSERT_EQ(0, codec.Packet_decode(key.data(), 32, enc, dec));
        EXPECT_EQ(toHex(plain), toHex(Bytes(dec.getBuffer(), dec.getBuffer() + dec.size())));
    }
    CPacket empty(0), ragged(10), out;
    std::memcpy(ragged.getBuffer(), "0123456789", 10);
    EXPECT_EQ(-1, codec.Packet_encode(key.data(), 32, empty, out));
    EXPECT_EQ(-1, codec.Packet_encode(key.data(), 32, CPacket(), out));
    EXPECT_EQ(-1, codec.Packet_encode(key.data(), 8, ragged, out));
    EXPECT_EQ(-1, codec.Packet_decode(key.data(), 32, ragged, out));
    EXPECT_FALSE(out.valid());
}

} // namespace
} // namespace vl_test_EncryptModesTest
