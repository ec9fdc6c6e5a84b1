#include "streampackage/tool/Aes.h"

#include <climits>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace Zolva {
namespace StreamPackage {

namespace {

const EVP_CIPHER* cipherFor(uint32_t keyLength)
{
    switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

EVP_CIPHER_CTX* makeContext(const EVP_CIPHER* cipher, const uint8_t* key, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) {
        return nullptr;
    }
    if (EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

CAes::CAes() : m_keyLength(0), m_encrypt(nullptr), m_decrypt(nullptr)
{
    std::memset(m_key, 0, sizeof(m_key));
}

CAes::~CAes()
{
    dropKey();
}

void CAes::dropKey()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
    m_encrypt = nullptr;
    m_decrypt = nullptr;
    OPENSSL_cleanse(m_key, sizeof(m_key));
    m_keyLength = 0;
}

bool CAes::HasKey()
{
    return m_encrypt != nullptr;
}

bool CAes::SetKey(const uint8_t* key, uint32_t length)
{
    if (!key || length == 0 || length >= 64 || (length % 2 == 1 && length != 1)) {
        return false;
    }
    if (length == m_keyLength && std::memcmp(key, m_key, length) == 0) {
        return true;
    }
    dropKey();
    const EVP_CIPHER* cipher = cipherFor(length);
    if (!cipher) {
        return false;
    }
    m_encrypt = makeContext(cipher, key, true);
    m_decrypt = makeContext(cipher, key, false);
    if (!m_encrypt || !m_decrypt) {
        dropKey();
        return false;
    }
    std::memcpy(m_key, key, length);
    m_keyLength = length;
    return true;
}

bool CAes::run(EVP_CIPHER_CTX* ctx, const uint8_t* src, uint32_t length, uint8_t* dst,
               uint32_t* capacity)
{
    if (!src || !dst || !capacity || !ctx) {
        return false;
    }
    uint32_t whole = length / 16 * 16;
    if (*capacity < whole) {
        return false;
    }
    // EVP takes int lengths; step through larger inputs in block-aligned pieces.
    const uint32_t kStep = uint32_t(INT_MAX) / 16 * 16;
    for (uint32_t done = 0; done < whole;) {
        uint32_t n = whole - done < kStep ? whole - done : kStep;
        int out = 0;
        if (EVP_CipherUpdate(ctx, dst + done, &out, src + done, int(n)) != 1 ||
            uint32_t(out) != n) {
            return false;
        }
        done += n;
    }
    *capacity = whole;
    return true;
}

bool CAes::Encrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity)
{
    if (length < 16) {
        return false;
    }
    return run(m_encrypt, src, length, dst, capacity);
}

bool CAes::Decrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity)
{
    return run(m_decrypt, src, length, dst, capacity);
}

}  // namespace StreamPackage
}  // namespace Zolva
