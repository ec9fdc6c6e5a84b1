#include "rpcframework/common/encrypt/Crypto.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "infra/infra3/Base64.h"

namespace Zolva {
namespace Encrypt {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// A key file with a pass phrase must not stop a service thread on a
// terminal prompt: refuse it.
int noPassword(char*, int, int, void*)
{
    return 0;
}

bool isRsaKey(EVP_PKEY* key)
{
    return key != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
}

enum class AesMode { ecb, cbc, cfb };

const EVP_CIPHER* aesCipher(AesMode mode, int bits)
{
    static const EVP_CIPHER* (*const table[3][3])() = {
        {EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb},
        {EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc},
        {EVP_aes_128_cfb128, EVP_aes_192_cfb128, EVP_aes_256_cfb128},
    };
    const int column = bits == 128 ? 0 : bits == 192 ? 1 : bits == 256 ? 2 : -1;
    if (column < 0)
        return nullptr;
    return table[static_cast<int>(mode)][column]();
}

const EVP_CIPHER* aesEcb(int bits)
{
    return aesCipher(AesMode::ecb, bits);
}

// One pass of AES over `length` bytes, padding off; ECB and CBC need whole
// blocks.
bool aesRun(const EVP_CIPHER* cipher, bool encrypt, const unsigned char* key,
            const unsigned char* iv, int length, const unsigned char* in, unsigned char* out)
{
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int outLen = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &outLen, in, length) != 1)
        return false;
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + outLen, &finalLen) != 1)
        return false;
    return outLen + finalLen == length;
}

bool aesEcbRun(const EVP_CIPHER* cipher, bool encrypt, const unsigned char* key, int length,
               const unsigned char* in, unsigned char* out)
{
    return aesRun(cipher, encrypt, key, nullptr, length, in, out);
}

// Zero-pads `in` to whole blocks and encrypts it; the padded length or a
// negative code.
int aesPaddedEncrypt(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
                     int length, const unsigned char* in, unsigned char* out)
{
    if (length <= 0 || length > 0x7FFFFFF0)
        return -1;
    const int padded = (length + 15) / 16 * 16;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[padded]());
    if (!block)
        return -2;
    std::memcpy(block.get(), in, static_cast<size_t>(length));
    if (!aesRun(cipher, true, key, iv, padded, block.get(), out))
        return -2;
    return padded;
}

int stripZeros(const unsigned char* data, int length)
{
    while (length > 0 && data[length - 1] == 0)
        --length;
    return length;
}

int rsaNumber(EVP_PKEY* key, const char* name, unsigned char* out, int outSize)
{
    if (!isRsaKey(key) || out == nullptr || outSize <= 0)
        return -1;
    BIGNUM* n = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &n) != 1 || n == nullptr)
        return -1;
    const int bytes = BN_num_bytes(n);
    int rc = -2;
    if (bytes <= outSize)
        rc = BN_bn2bin(n, out);
    BN_clear_free(n);
    return rc;
}

int rsaRun(EVP_PKEY* key, bool encrypt, int length, const unsigned char* in, unsigned char* out,
           int outSize, int padding)
{
    if (key == nullptr || in == nullptr || out == nullptr || length < 0 || outSize <= 0)
        return -1;
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx)
        return -2;
    if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) != 1)
        return -2;
    // OAEP keeps OpenSSL's defaults: SHA-1 for digest and MGF1, empty label.
    if (EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) != 1)
        return -2;
    size_t outLen = static_cast<size_t>(outSize);
    const int rc = encrypt ? EVP_PKEY_encrypt(ctx.get(), out, &outLen, in, static_cast<size_t>(length))
                           : EVP_PKEY_decrypt(ctx.get(), out, &outLen, in, static_cast<size_t>(length));
    if (rc != 1 || outLen > static_cast<size_t>(outSize))
        return -2;
    return static_cast<int>(outLen);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

int CCrypto::LoadKey(const char* path, EVP_PKEY** out, bool isPrivate)
{
    if (path == nullptr || out == nullptr)
        return -2;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "r"));
    if (!file)
        return -2;
    EVP_PKEY* key = nullptr;
    if (isPrivate) {
        key = PEM_read_PrivateKey(file.get(), nullptr, &noPassword, nullptr);
    } else {
        // The _AUX reader takes "CERTIFICATE" and "TRUSTED CERTIFICATE".
        X509* cert = PEM_read_X509_AUX(file.get(), nullptr, &noPassword, nullptr);
        if (cert != nullptr) {
            key = X509_get_pubkey(cert);
            X509_free(cert);
        }
    }
    if (isRsaKey(key))
        *out = key;
    else
        EVP_PKEY_free(key);
    return 0;
}

int CCrypto::AesEcbEncrypt(const unsigned char* key, int bits, int length, const unsigned char* in,
                           unsigned char* out)
{
    const EVP_CIPHER* cipher = aesEcb(bits);
    if (cipher == nullptr || key == nullptr || in == nullptr || out == nullptr)
        return -1;
    // The length is bounded there before it is rounded up, so that the
    // rounding cannot overflow.
    return aesPaddedEncrypt(cipher, key, nullptr, length, in, out);
}

int CCrypto::AesEcbDecrypt(const unsigned char* key, int bits, int length, const unsigned char* in,
                           unsigned char* out)
{
    const EVP_CIPHER* cipher = aesEcb(bits);
    if (cipher == nullptr || length <= 0 || length % 16 != 0 || key == nullptr || in == nullptr ||
        out == nullptr)
        return -1;
    if (!aesEcbRun(cipher, false, key, length, in, out))
        return -2;
    int plain = length;
    while (plain > 0 && out[plain - 1] == 0)
        --plain;
    return plain;
}

int CCrypto::AesCbcEncrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                           const unsigned char* in, unsigned char* out)
{
    const EVP_CIPHER* cipher = aesCipher(AesMode::cbc, bits);
    if (cipher == nullptr || key == nullptr || iv == nullptr || in == nullptr || out == nullptr)
        return -1;
    return aesPaddedEncrypt(cipher, key, iv, length, in, out);
}

int CCrypto::AesCbcDecrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                           const unsigned char* in, unsigned char* out)
{
    const EVP_CIPHER* cipher = aesCipher(AesMode::cbc, bits);
    if (cipher == nullptr || length <= 0 || length % 16 != 0 || key == nullptr || iv == nullptr ||
        in == nullptr || out == nullptr)
        return -1;
    if (!aesRun(cipher, false, key, iv, length, in, out))
        return -2;
    return stripZeros(out, length);
}

int CCrypto::AesCfbEncrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                           const unsigned char* in, unsigned char* out)
{
    const EVP_CIPHER* cipher = aesCipher(AesMode::cfb, bits);
    if (cipher == nullptr || key == nullptr || iv == nullptr || in == nullptr || out == nullptr)
        return -1;
    return aesPaddedEncrypt(cipher, key, iv, length, in, out);
}

int CCrypto::AesCfbDecrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                           const unsigned char* in, unsigned char* out)
{
    const EVP_CIPHER* cipher = aesCipher(AesMode::cfb, bits);
    if (cipher == nullptr || length <= 0 || key == nullptr || iv == nullptr || in == nullptr ||
        out == nullptr)
        return -1;
    if (!aesRun(cipher, false, key, iv, length, in, out))
        return -2;
    return length;
}

int CCrypto::RsaModulus(EVP_PKEY* key, unsigned char* out, int outSize)
{
    return rsaNumber(key, OSSL_PKEY_PARAM_RSA_N, out, outSize);
}

int CCrypto::RsaPublicExponent(EVP_PKEY* key, unsigned char* out, int outSize)
{
    return rsaNumber(key, OSSL_PKEY_PARAM_RSA_E, out, outSize);
}

int CCrypto::RsaPrivateExponent(EVP_PKEY* key, unsigned char* out, int outSize)
{
    return rsaNumber(key, OSSL_PKEY_PARAM_RSA_D, out, outSize);
}

int CCrypto::RsaPrivateDecrypt(EVP_PKEY* key, int length, const unsigned char* in,
                               unsigned char* out, int outSize, int padding)
{
    return rsaRun(key, false, length, in, out, outSize, padding);
}

int CCrypto::RsaPublicEncrypt(EVP_PKEY* key, int length, const unsigned char* in,
                              unsigned char* out, int outSize, int padding)
{
    return rsaRun(key, true, length, in, out, outSize, padding);
}

int CCrypto::HexEncode(int length, const unsigned char* in, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    if (length <= 0 || in == nullptr || out == nullptr)
        return 0;
    for (int i = 0; i < length; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 0x0F];
    }
    return 2 * length;
}

int CCrypto::HexDecode(int length, const char* in, unsigned char* out)
{
    if (length <= 0 || in == nullptr || out == nullptr)
        return 0;
    const int bytes = length / 2;
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(hexValue(in[2 * i]) << 4 | hexValue(in[2 * i + 1]));
    return bytes;
}

int CCrypto::Base64Encode(int length, const unsigned char* in, char* out)
{
    if (in == nullptr || out == nullptr)
        return -1;
    return Infra::base64Encode(out, reinterpret_cast<const char*>(in), length);
}

int CCrypto::Base64Decode(const char* in, unsigned char* out, int outSize)
{
    if (out == nullptr)
        return -1;
    return Infra::base64Decode(reinterpret_cast<char*>(out), in, outSize);
}

} // namespace Encrypt
} // namespace Zolva
