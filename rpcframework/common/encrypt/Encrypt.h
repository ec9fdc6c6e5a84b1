// CEncrypt: text-to-text cipher operations (hex RSA salts, Base64 AES-ECB
// contents) with fixed buffer limits, and the process-wide RSA key pair
// they use. Owns its CCrypto; the key pair belongs to the process and is
// guarded by one mutex. AES and text operations run on any thread at once.
#pragma once

#include <cstddef>
#include <memory>

#include "infra/memory/SharedPtr.h"

namespace Zolva {
namespace Encrypt {

class CCrypto;

// Zero-filled heap scratch buffer; padding bytes are therefore always zero.
class ByteBuffer {
public:
    explicit ByteBuffer(int size);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    bool valid() const { return m_data != nullptr; }
    int size() const { return m_size; }
    unsigned char* data() { return m_data.get(); }
    char* text() { return reinterpret_cast<char*>(m_data.get()); }

private:
    std::unique_ptr<unsigned char[]> m_data;
    int m_size;
};

class CEncrypt {
public:
    CEncrypt();
    ~CEncrypt();
    CEncrypt(const CEncrypt&) = delete;
    CEncrypt& operator=(const CEncrypt&) = delete;

    // Process-wide limits: RSA input bytes, AES block bytes and the size of
    // every text buffer (terminating zero included).
    static int rsaBufferSize();
    static int aesBlockSize();
    static int textLimit();
    // Scratch size for ciphertexts: three quarters of textLimit.
    static int cipherLimit();
    static void setRsaBufferSize(int bytes);
    static void setTextLimit(int bytes);

    // Replaces the process-wide keys: the public key from a PEM certificate
    // and, only when that yields a key, the private key from a PEM file.
    // 0 when both keys are present afterwards, else -2.
    int SetKeys(const char* certificateFile, const char* privateKeyFile);
    // Frees both keys (tests and shutdown).
    static void ClearKeys();

    // Hex text of an RSA ciphertext, decrypted with the private key into
    // `out` (outSize bytes). Returns the plaintext length; -1 without key,
    // text or buffer; -2 for more than 2 x rsaBufferSize characters; -3
    // when the plaintext does not fit into `out`; OpenSSL's failure (< 0).
    int RsaPrivateDecryptHex(int length, const char* hexText, unsigned char* out, int outSize,
                             int padding);
    // Encrypts `length` bytes with the public key into upper-case hex in
    // `out` (outSize bytes, terminator included). Returns the text length;
    // -1 without key or buffers, -2 when the input exceeds rsaBufferSize or
    // the text does not fit.
    int RsaPublicEncryptHex(int length, const unsigned char* in, char* out, int outSize,
                            int padding);

    // AES-ECB (zero padding) of `length` bytes, as Base64 text in `out`,
    // which holds textLimit bytes. Returns the text length + 1; -1 when
    // the padded ciphertext's text would not fit, -2 when AES fails.
    int EncryptToBase64(const unsigned char* key, int keyBytes, int length, const char* data,
                        char* out);
    // Decodes `length` characters of Base64 text and AES-ECB decrypts them
    // into `out` (textLimit bytes). Returns the plaintext length without
    // trailing zero bytes; -2 when the bytes would not fit the scratch
    // buffer, -1 or -2 when AES refuses them.
    int DecryptFromBase64(const unsigned char* key, int keyBytes, int length, const char* text,
                          char* out);

    // The public key as text, "N:<modulus>,E:<exponent>" in upper-case
    // hex, into `out` (size bytes, terminator included). False without a
    // public key, for a modulus above rsaBufferSize / 8 bytes or an exponent
    // above 16 bytes, or when the text does not fit.
    bool PublicKeyText(char* out, int size);

    // Fills `buffer` with `length` random bytes from OpenSSL's generator;
    // only 16 bytes (an AES-128 key) are asked for. False on failure.
    bool RandomKey(unsigned char* buffer, int length);

private:
    Memory::TSharedPtr<CCrypto> m_crypto;
};

} // namespace Encrypt
} // namespace Zolva
