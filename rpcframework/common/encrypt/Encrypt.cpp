#include "rpcframework/common/encrypt/Encrypt.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "infra/infra3/Mutex.h"
#include "rpcframework/common/encrypt/Crypto.h"

namespace Zolva {
namespace Encrypt {

namespace {

struct KeyState {
    Infra::CMutex keyMutex;
    EVP_PKEY* publicKey = nullptr;
    EVP_PKEY* privateKey = nullptr;
};

// Never destroyed: a service thread may still hold the mutex at exit.
KeyState& keys()
{
    static KeyState* const state = new KeyState;
    return *state;
}

std::atomic<int> g_rsaBufferSize{2048};
std::atomic<int> g_textLimit{65536};
constexpr int kAesBlock = 16;

int keyBits(int keyBytes)
{
    return keyBytes * 8;
}

} // namespace

ByteBuffer::ByteBuffer(int size)
    : m_data(size > 0 ? new (std::nothrow) unsigned char[static_cast<size_t>(size)]() : nullptr),
      m_size(m_data ? size : 0)
{
}

CEncrypt::CEncrypt() : m_crypto(new CCrypto) {}

CEncrypt::~CEncrypt() = default;

int CEncrypt::rsaBufferSize()
{
    return g_rsaBufferSize.load();
}

int CEncrypt::aesBlockSize()
{
    return kAesBlock;
}

int CEncrypt::textLimit()
{
    return g_textLimit.load();
}

int CEncrypt::cipherLimit()
{
    return textLimit() / 4 * 3;
}

void CEncrypt::setRsaBufferSize(int bytes)
{
    if (bytes > 0)
        g_rsaBufferSize = bytes;
}

void CEncrypt::setTextLimit(int bytes)
{
    // The cipher scratch buffer is three quarters of the limit and must
    // hold whole AES blocks.
    if (bytes >= 64)
        g_textLimit = bytes / 64 * 64;
}

int CEncrypt::SetKeys(const char* certificateFile, const char* privateKeyFile)
{
    KeyState& k = keys();
    Infra::CGuard guard(k.keyMutex);
    EVP_PKEY_free(k.publicKey);
    k.publicKey = nullptr;
    m_crypto->LoadKey(certificateFile, &k.publicKey, false);
    if (k.publicKey != nullptr) {
        EVP_PKEY_free(k.privateKey);
        k.privateKey = nullptr;
        m_crypto->LoadKey(privateKeyFile, &k.privateKey, true);
    }
    return k.publicKey != nullptr && k.privateKey != nullptr ? 0 : -2;
}

void CEncrypt::ClearKeys()
{
    KeyState& k = keys();
    Infra::CGuard guard(k.keyMutex);
    EVP_PKEY_free(k.publicKey);
    EVP_PKEY_free(k.privateKey);
    k.publicKey = nullptr;
    k.privateKey = nullptr;
}

int CEncrypt::RsaPrivateDecryptHex(int length, const char* hexText, unsigned char* out,
                                   int outSize, int padding)
{
    KeyState& k = keys();
    Infra::CGuard guard(k.keyMutex);
    if (k.privateKey == nullptr || hexText == nullptr || out == nullptr || outSize <= 0)
        return -1;
    const int rsaSize = rsaBufferSize();
    if (length < 0 || length > 2 * rsaSize)
        return -2;
    length = static_cast<int>(strnlen(hexText, static_cast<size_t>(length)));
    ByteBuffer cipher(rsaSize);
    if (!cipher.valid())
        return -2;
    const int cipherBytes = m_crypto->HexDecode(length, hexText, cipher.data());
    // RSA writes up to the modulus size whatever the caller expects; the
    // plaintext goes to a buffer of that size and is copied out only when
    // it fits the caller's buffer.
    ByteBuffer plain(EVP_PKEY_get_size(k.privateKey));
    if (!plain.valid())
        return -2;
    const int plainBytes = m_crypto->RsaPrivateDecrypt(k.privateKey, cipherBytes, cipher.data(),
                                                       plain.data(), plain.size(), padding);
    if (plainBytes < 0)
        return plainBytes;
    if (plainBytes > outSize)
        return -3;
    std::memcpy(out, plain.data(), static_cast<size_t>(plainBytes));
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    return plainBytes;
}

int CEncrypt::RsaPublicEncryptHex(int length, const unsigned char* in, char* out, int outSize,
                                  int padding)
{
    KeyState& k = keys();
    Infra::CGuard guard(k.keyMutex);
    if (k.publicKey == nullptr || in == nullptr || out == nullptr)
        return -1;
    if (length < 0 || length > rsaBufferSize())
        return -2;
    ByteBuffer cipher(EVP_PKEY_get_size(k.publicKey));
    if (!cipher.valid())
        return -2;
    const int cipherBytes = m_crypto->RsaPublicEncrypt(k.publicKey, length, in, cipher.data(),
                                                       cipher.size(), padding);
    if (cipherBytes < 0)
        return cipherBytes;
    if (2 * cipherBytes + 1 > outSize)
        return -2;
    const int textLength = m_crypto->HexEncode(cipherBytes, cipher.data(), out);
    out[textLength] = '\0';
    return textLength;
}

int CEncrypt::EncryptToBase64(const unsigned char* key, int keyBytes, int length,
                              const char* data, char* out)
{
    if (key == nullptr || data == nullptr || out == nullptr || length < 0)
        return -1;
    const int limit = textLimit();
    const int64_t padded = (static_cast<int64_t>(length) + kAesBlock - 1) / kAesBlock * kAesBlock;
    // Base64 of the padded ciphertext plus its terminating zero.
    if ((padded + 2) / 3 * 4 + 1 > limit)
        return -1;
    ByteBuffer cipher(cipherLimit());
    if (!cipher.valid())
        return -2;
    const int cipherBytes = m_crypto->AesEcbEncrypt(
        key, keyBits(keyBytes), length, reinterpret_cast<const unsigned char*>(data), cipher.data());
    if (cipherBytes <= 0)
        return -2;
    return m_crypto->Base64Encode(cipherBytes, cipher.data(), out);
}

int CEncrypt::DecryptFromBase64(const unsigned char* key, int keyBytes, int length,
                                const char* text, char* out)
{
    if (key == nullptr || text == nullptr || out == nullptr || length < 0)
        return -2;
    const int scratch = cipherLimit();
    // Decoded bytes of `length` characters and the decoder's zero byte.
    if (static_cast<int64_t>(length) * 3 / 4 + 1 > scratch)
        return -2;
    ByteBuffer cipher(scratch);
    if (!cipher.valid())
        return -2;
    // Only the given characters count, even when the text runs on.
    const std::string bounded(text, strnlen(text, static_cast<size_t>(length)));
    const int cipherBytes = m_crypto->Base64Decode(bounded.c_str(), cipher.data(), cipher.size());
    if (cipherBytes < 0)
        return -2;
    // The plaintext is no longer than the ciphertext, which fits `out`.
    return m_crypto->AesEcbDecrypt(key, keyBits(keyBytes), cipherBytes, cipher.data(),
                                   reinterpret_cast<unsigned char*>(out));
}

bool CEncrypt::PublicKeyText(char* out, int size)
{
    KeyState& k = keys();
    Infra::CGuard guard(k.keyMutex);
    if (k.publicKey == nullptr || out == nullptr)
        return false;
    ByteBuffer modulus(rsaBufferSize() / 8);
    unsigned char exponent[16];
    if (!modulus.valid())
        return false;
    const int n = m_crypto->RsaModulus(k.publicKey, modulus.data(), modulus.size());
    const int e = m_crypto->RsaPublicExponent(k.publicKey, exponent, sizeof exponent);
    if (n <= 0 || e <= 0)
        return false;
    // "N:" and ",E:" and the terminator.
    if (static_cast<int64_t>(size) < 2 * int64_t(n) + 2 * int64_t(e) + 6)
        return false;
    char* p = out;
    std::memcpy(p, "N:", 2);
    p += 2;
    p += m_crypto->HexEncode(n, modulus.data(), p);
    std::memcpy(p, ",E:", 3);
    p += 3;
    p += m_crypto->HexEncode(e, exponent, p);
    *p = '\0';
    return true;
}

bool CEncrypt::RandomKey(unsigned char* buffer, int length)
{
    if (buffer == nullptr || length != 16)
        return false;
    return RAND_bytes(buffer, length) == 1;
}

} // namespace Encrypt
} // namespace Zolva
