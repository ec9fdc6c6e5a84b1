// IEncrypt, the packaging library's block cipher interface, and CAes, AES
// (FIPS-197, 128/192/256-bit keys) applied block by block without chaining.
// A CAes object serves one thread at a time; it keeps a copy of its key,
// which is wiped when replaced or destroyed.
#pragma once

#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Zolva {
namespace StreamPackage {

class IEncrypt
{
public:
    virtual ~IEncrypt() = default;
    virtual bool HasKey() = 0;
    virtual bool SetKey(const uint8_t* key, uint32_t length) = 0;
    // `capacity`: room at `dst` on input, bytes produced on success.
    virtual bool Encrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity) = 0;
    virtual bool Decrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity) = 0;
};

class CAes : public IEncrypt
{
public:
    CAes();
    ~CAes() override;
    CAes(const CAes&) = delete;
    CAes& operator=(const CAes&) = delete;

    bool HasKey() override;
    // 16, 24 or 32 bytes. A null key, length 0, 64 or more, or an odd length
    // other than 1 is refused and keeps the current key; any other length
    // drops the key.
    bool SetKey(const uint8_t* key, uint32_t length) override;
    // Whole 16-byte blocks only; the tail is neither encrypted nor copied.
    // Encrypt needs at least one block, Decrypt produces 0 bytes for less.
    bool Encrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity) override;
    bool Decrypt(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* capacity) override;

private:
    void dropKey();
    bool run(EVP_CIPHER_CTX* ctx, const uint8_t* src, uint32_t length, uint8_t* dst,
             uint32_t* capacity);

    uint8_t m_key[64];
    uint32_t m_keyLength;
    EVP_CIPHER_CTX* m_encrypt;  // both null when there is no key
    EVP_CIPHER_CTX* m_decrypt;
};

}  // namespace StreamPackage
}  // namespace Zolva
