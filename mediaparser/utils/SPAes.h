// AES block cipher (FIPS-197, ECB on whole 16-byte blocks) behind IEncrypt.
//
// The ZVAV reader decrypts encrypted frame bodies with it when the caller set
// a key through "encryptkey_aes". One object belongs to one parser and is used
// from that parser's thread; the shared tables are built once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zolva {
namespace StreamParser {

class IEncrypt {
public:
    virtual ~IEncrypt() = default;
    virtual bool HasKey() = 0;
    virtual bool SetKey(const uint8_t* key, int keyLength) = 0;
    // `dstLength` holds the room at `dst` on entry and the bytes written on
    // return. Only whole blocks are processed; a trailing partial block is
    // neither transformed nor copied. Source and destination may be equal.
    virtual bool Encrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength) = 0;
    virtual bool Decrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength) = 0;
};

class CSPAes : public IEncrypt {
public:
    CSPAes();
    ~CSPAes() override;

    bool HasKey() override;
    // 16, 24 or 32 key bytes; anything else leaves the object without a key.
    bool SetKey(const uint8_t* key, int keyLength) override;
    // False for null pointers, a source shorter than one block, or a
    // destination smaller than the source's whole blocks.
    bool Encrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength) override;
    // As Encrypt, except that a source shorter than one block gives 0 bytes
    // and true.
    bool Decrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength) override;

    // One block in place with the current key; false without a key.
    bool encryptBlock(uint8_t block[16]) const;
    bool decryptBlock(uint8_t block[16]) const;

private:
    struct KeySchedule;
    std::unique_ptr<KeySchedule> m_key;
};

} // namespace StreamParser
} // namespace Zolva
