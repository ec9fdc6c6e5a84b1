#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <json/value.h>

#include <cstring>
#include <string>
#include <vector>

#include "rpcframework/common/encrypt/Codec.h"
#include "rpcframework/common/encrypt/Crypto.h"
#include "rpcframework/common/encrypt/Encrypt.h"
#include "rpcframework/common/tests/CipherTools.h"

namespace vl_test_EncryptTest {

using namespace Zolva::Encrypt;
using CipherTools::fromHex;
using CipherTools::toHex;

namespace {

std::vector<unsigned char> keyOfLength(size_t n, unsigned char seed)
{
    std::vector<unsigned char> key(n);
    for (size_t i = 0; i < n; ++i)
        key[i] = static_cast<unsigned char>(seed + 7 * i);
    return key;
}

} // namespace

// FIPS-197 appendix C and SP 800-38A F.1 (ECB), both directions.
TEST(Crypto, AesEcbMatchesPublishedVectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
         "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    };
    CCrypto crypto;
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.key);
        const auto key = fromHex(v.key);
        const auto plain = fromHex(v.plain);
        const auto cipher = fromHex(v.cipher);
        const int bits = static_cast<int>(key.size() * 8);
        std::vector<unsigned char> out(plain.size());
        ASSERT_EQ(static_cast<int>(plain.size()),
                  crypto.AesEcbEncrypt(key.data(), bits, static_cast<int>(plain.size()),
                                       plain.data(), out.data()));
        EXPECT_EQ(toHex(cipher), toHex(out));
        std::vector<unsigned char> back(cipher.size());
        ASSERT_EQ(static_cast<int>(cipher.size()),
                  crypto.AesEcbDecrypt(key.data(), bits, static_cast<int>(cipher.size()),
                                       cipher.data(), back.data()));
        EXPECT_EQ(toHex(plain), toHex(back));
    }
}

TEST(Crypto, AesRefusesBadSizes)
{
    CCrypto crypto;
    unsigned char key[32] = {};
    unsigned char block[32] = {1};
    unsigned char out[32];
    EXPECT_EQ(-1, crypto.AesEcbEncrypt(key, 64, 16, block, out));
    EXPECT_EQ(-1, crypto.AesEcbEncrypt(key, 128, 0, block, out));
    EXPECT_EQ(-1, crypto.AesEcbDecrypt(key, 128, 15, block, out));
    EXPECT_EQ(-1, crypto.AesEcbDecrypt(key, 128, 0, block, out));
    EXPECT_EQ(-1, crypto.AesEcbDecrypt(key, 100, 16, block, out));
}

TEST(Crypto, HexTextForms)
{
    CCrypto crypto;
    const unsigned char bytes[] = {0x00, 0x9f, 0xab, 0xff, 0x10};
    char text[11] = {};
    EXPECT_EQ(10, crypto.HexEncode(5, bytes, text));
    EXPECT_STREQ("009FABFF10", text);

    unsigned char upper[5] = {}, lower[5] = {};
    EXPECT_EQ(5, crypto.HexDecode(10, "009FABFF10", upper));
    EXPECT_EQ(5, crypto.HexDecode(10, "009fabff10", lower));
    EXPECT_EQ(0, std::memcmp(upper, bytes, 5));
    EXPECT_EQ(0, std::memcmp(lower, bytes, 5));

    unsigned char odd[2] = {0xEE, 0xEE};
    EXPECT_EQ(1, crypto.HexDecode(3, "7aF", odd));  // odd last character ignored
    EXPECT_EQ(0x7a, odd[0]);
    EXPECT_EQ(0xEE, odd[1]);
    EXPECT_EQ(1, crypto.HexDecode(2, "zq", odd));  // not hex: counts as 0
    EXPECT_EQ(0, odd[0]);
    EXPECT_EQ(0, crypto.HexDecode(0, "", odd));
}

// Sizes of the Base64 content: whole blocks, zero padding, and the text
// limit (the largest padded length whose text fits is 49136 bytes).
TEST(Encrypt, EncryptToBase64Sizes)
{
    CEncrypt encrypt;
    const auto key = keyOfLength(16, 3);
    CCrypto crypto;
    struct Case {
        int length;
        int cipherBytes;  // -1: refused
    };
    const Case cases[] = {{16, 16}, {17, 32}, {1, 16}, {49136, 49136}, {49137, -1}, {60000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string data(c.length, 'x');
        std::vector<char> out(CEncrypt::textLimit());
        const int rc = encrypt.EncryptToBase64(key.data(), 16, c.length, data.data(), out.data());
        if (c.cipherBytes < 0) {
            EXPECT_EQ(-1, rc);
            continue;
        }
        ASSERT_GT(rc, 0);
        EXPECT_EQ(static_cast<int>(std::strlen(out.data())) + 1, rc);
        std::vector<unsigned char> decoded(CEncrypt::cipherLimit());
        EXPECT_EQ(c.cipherBytes,
                  crypto.Base64Decode(out.data(), decoded.data(), static_cast<int>(decoded.size())));
    }
}

// Our content decrypted by openssl, and openssl's content decrypted by us,
// for each key size; trailing zero bytes are stripped.
TEST(Encrypt, ContentRoundTripsWithOpenssl)
{
    CEncrypt encrypt;
    const std::string text = "{\"name\":\"caf\xc3\xa9\",\"list\":[1,2,3]}\n";
    for (size_t keyBytes : {16u, 24u, 32u}) {
        SCOPED_TRACE(keyBytes);
        const auto key = keyOfLength(keyBytes, static_cast<unsigned char>(keyBytes));
        std::vector<char> out(CEncrypt::textLimit());
        ASSERT_GT(encrypt.EncryptToBase64(key.data(), static_cast<int>(keyBytes),
                                          static_cast<int>(text.size()), text.data(), out.data()),
                  0);
        std::string plain = CipherTools::decryptContent(key, out.data());
        ASSERT_EQ(0u, plain.size() % 16);
        EXPECT_EQ(text, plain.substr(0, text.size()));
        EXPECT_EQ(std::string(plain.size() - text.size(), '\0'), plain.substr(text.size()));

        const std::string theirs = CipherTools::contentFor(key, text);
        std::vector<char> back(CEncrypt::textLimit());
        EXPECT_EQ(static_cast<int>(text.size()),
                  encrypt.DecryptFromBase64(key.data(), static_cast<int>(keyBytes),
                                            static_cast<int>(theirs.size()), theirs.c_str(),
                                            back.data()));
        EXPECT_EQ(text, std::string(back.data()));
    }
}

TEST(Encrypt, DecryptFromBase64Refusals)
{
    CEncrypt encrypt;
    const auto key = keyOfLength(16, 1);
    std::vector<char> out(CEncrypt::textLimit());
    // Plaintext ending in zero bytes loses them.
    const std::string withZeros("abc\0\0\0", 6);
    const std::string content = CipherTools::contentFor(key, withZeros);
    EXPECT_EQ(3, encrypt.DecryptFromBase64(key.data(), 16, static_cast<int>(content.size()),
                                           content.c_str(), out.data()));
    // Not whole blocks.
    EXPECT_LT(encrypt.DecryptFromBase64(key.data(), 16, 4, "QUJD", out.data()), 0);
    // More text than the scratch buffer holds.
    const std::string huge(65536, 'A');
    EXPECT_EQ(-2, encrypt.DecryptFromBase64(key.data(), 16, static_cast<int>(huge.size()),
                                            huge.c_str(), out.data()));
    // Only `length` characters count: 48 cipher bytes make 64 characters
    // without padding, so the decoder would otherwise read on.
    const std::string text40(40, 't');
    const std::string whole = CipherTools::contentFor(key, text40);
    ASSERT_EQ(64u, whole.size());
    EXPECT_EQ(40, encrypt.DecryptFromBase64(key.data(), 16, static_cast<int>(whole.size()),
                                            (whole + "QUJDRA==").c_str(), out.data()));
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, CEncrypt().SetKeys(CipherTools::certFile().c_str(),
                                                           CipherTools::keyFile().c_str())); }
    void TearDown() override { CEncrypt::ClearKeys(); }
};

// Salts made by openssl pkeyutl with both paddings, for each key length.
TEST_F(Keys, SaltsFromOpensslDecrypt)
{
    CCodec codec(nullptr, nullptr);
    struct Case {
        const char* padding;
        int openssl;
    };
    for (const Case c : {Case{"pkcs1", CCrypto::paddingPkcs1}, Case{"oaep", CCrypto::paddingOaep}}) {
        for (int keyBytes : {16, 24, 32}) {
            SCOPED_TRACE(std::string(c.padding) + " " + std::to_string(keyBytes));
            const auto key = keyOfLength(static_cast<size_t>(keyBytes), 0x41);
            const std::string salt = CipherTools::saltFor(key, c.padding);
            unsigned char out[32] = {};
            EXPECT_EQ(keyBytes, codec.Salt_decode(static_cast<int>(salt.size()), salt.c_str(),
                                                  out, keyBytes, c.openssl));
            EXPECT_EQ(toHex(key), toHex(std::vector<unsigned char>(out, out + keyBytes)));
            // Lower-case hex is the same salt.
            std::string lower = salt;
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(keyBytes, codec.Salt_decode(static_cast<int>(lower.size()), lower.c_str(),
                                                  out, keyBytes, c.openssl));
        }
    }
}

// The salt's plaintext must be exactly the key: a longer one never spills
// past the key buffer, a shorter one is no key.
TEST_F(Keys, SaltOfWrongLengthIsRefused)
{
    CCodec codec(nullptr, nullptr);
    const std::string longSalt = CipherTools::saltFor(std::vector<unsigned char>(200, 0x5A), "pkcs1");
    unsigned char key[16];
    std::memset(key, 0xEE, sizeof(key));
    EXPECT_LT(codec.Salt_decode(static_cast<int>(longSalt.size()), longSalt.c_str(), key, 16, 1), 0);
    EXPECT_EQ(std::string(16, '\xEE'), std::string(reinterpret_cast<char*>(key), 16));

    const std::string shortSalt = CipherTools::saltFor(keyOfLength(16, 9), "oaep");
    unsigned char big[32];
    EXPECT_LT(codec.Salt_decode(static_cast<int>(shortSalt.size()), shortSalt.c_str(), big, 32, 4), 0);
    // Wrong padding.
    EXPECT_LT(codec.Salt_decode(static_cast<int>(shortSalt.size()), shortSalt.c_str(), key, 16, 1), 0);
    // Too long a text.
    const std::string tooLong(4098, 'A');
    EXPECT_EQ(-2, codec.Salt_decode(static_cast<int>(tooLong.size()), tooLong.c_str(), key, 16, 1));
}

TEST_F(Keys, SaltEncodeDecryptsWithOpenssl)
{
    CCodec codec(nullptr, nullptr);
    unsigned char key[16];
    char salt[1024];
    const int length = codec.Salt_encode(key, salt, sizeof(salt), CCrypto::paddingOaep);
    ASSERT_EQ(512, length);  // 2048-bit modulus as hex
    const std::string in = CipherTools::writeFile("ours.bin", [&] {
        const auto bytes = fromHex(salt);
        return std::string(bytes.begin(), bytes.end());
    }());
    bool ok = false;
    const std::string plain = CipherTools::run("openssl pkeyutl -decrypt -inkey '" +
                                                   CipherTools::keyFile() +
                                                   "' -pkeyopt rsa_padding_mode:oaep -in '" + in + "'",
                                               &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 16), plain);
}

TEST(Keys2, SetKeysRefusals)
{
    const std::string& cert = CipherTools::certFile();
    const std::string& key = CipherTools::keyFile();
    CEncrypt encrypt;
    unsigned char out[32];
    const std::string salt = CipherTools::saltFor(keyOfLength(16, 2), "pkcs1");

    // Missing certificate: nothing is loaded.
    EXPECT_EQ(-2, encrypt.SetKeys((CipherTools::workDir() + "/none.pem").c_str(), key.c_str()));
    EXPECT_EQ(-1, encrypt.RsaPrivateDecryptHex(static_cast<int>(salt.size()), salt.c_str(), out,
                                               sizeof(out), 1));
    // Missing private key.
    EXPECT_EQ(-2, encrypt.SetKeys(cert.c_str(), (CipherTools::workDir() + "/none.pem").c_str()));
    EXPECT_EQ(-2, encrypt.SetKeys(nullptr, nullptr));

    // A trusted-certificate file serves as the certificate.
    bool ok = false;
    const std::string trusted = CipherTools::workDir() + "/trusted.pem";
    CipherTools::run("openssl x509 -in '" + cert + "' -addtrust serverAuth -trustout -out '" +
                         trusted + "'",
                     &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(0, encrypt.SetKeys(trusted.c_str(), key.c_str()));
    EXPECT_EQ(16, encrypt.RsaPrivateDecryptHex(static_cast<int>(salt.size()), salt.c_str(), out,
                                               sizeof(out), 1));

    // A key that is not RSA is not taken.
    const std::string ecKey = CipherTools::workDir() + "/ec.pem";
    const std::string ecCert = CipherTools::workDir() + "/eccert.pem";
    CipherTools::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
                     "-subj /CN=ec -days 1 -keyout '" + ecKey + "' -out '" + ecCert + "' 2>/dev/null",
                     &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(-2, encrypt.SetKeys(ecCert.c_str(), key.c_str()));
    EXPECT_EQ(-2, encrypt.SetKeys(cert.c_str(), ecKey.c_str()));

    // A private key with a pass phrase is refused at once, not prompted for.
    const std::string locked = CipherTools::workDir() + "/locked.pem";
    CipherTools::run("openssl pkey -in '" + key + "' -aes256 -passout pass:secret -out '" + locked +
                         "'",
                     &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(-2, encrypt.SetKeys(cert.c_str(), locked.c_str()));
    CEncrypt::ClearKeys();
}

TEST(Codec, ContentDecodeAndEncode)
{
    CCodec codec(nullptr, nullptr);
    const auto key = keyOfLength(24, 11);
    Json::Value request(Json::objectValue);
    request["method"] = "configManager.setConfig";
    request["params"]["salt"] = "x";

    const std::string content = CipherTools::contentFor(key, "{\"name\":\"Encode\",\"n\":5}\n");
    ASSERT_EQ(0, codec.Content_decode(key.data(), 24, content.c_str(),
                                      static_cast<int>(content.size()), request));
    EXPECT_EQ("Encode", request["params"]["name"].asString());
    EXPECT_EQ(5, request["params"]["n"].asInt());
    EXPECT_FALSE(request["params"].isMember("salt"));
    EXPECT_EQ("configManager.setConfig", request["method"].asString());

    const std::string notJson = CipherTools::contentFor(key, "{not json");
    EXPECT_EQ(-3, codec.Content_decode(key.data(), 24, notJson.c_str(),
                                       static_cast<int>(notJson.size()), request));
    EXPECT_EQ(-2, codec.Content_decode(key.data(), 24, "QUJD", 4, request));

    Json::Value response(Json::objectValue);
    response["result"] = true;
    response["params"]["table"] = 1;
    const std::string text = "{\"a\":1}\n";
    ASSERT_EQ(0, codec.Content_encode(key.data(), 24, text.c_str(), static_cast<int>(text.size()),
                                      response));
    EXPECT_EQ(1u, response["params"].size());
    const std::string back = CipherTools::decryptContent(key, response["params"]["content"].asString());
    EXPECT_EQ(text, back.substr(0, text.size()));
    EXPECT_TRUE(response["result"].asBool());

    const std::string big(49137, 'b');
    Json::Value untouched = response;
    EXPECT_EQ(-2, codec.Content_encode(key.data(), 24, big.c_str(), static_cast<int>(big.size()),
                                       response));
    EXPECT_EQ(untouched, response);
}

} // namespace vl_test_EncryptTest
