// CCrypto: single cryptographic operations over OpenSSL's EVP layer (RSA
// key loading, RSA encryption and decryption, AES-ECB without padding) and
// the hex and Base64 text forms. Stateless; owns nothing it is handed.
// Callable from any thread.
#pragma once

#include <openssl/types.h>

namespace Zolva {
namespace Encrypt {

class CCrypto {
public:
    // RSA paddings as OpenSSL numbers them.
    enum { paddingPkcs1 = 1, paddingOaep = 4 };

    // Reads an RSA key from a PEM file: any PEM private key, or the public
    // key of a certificate (trusted-certificate form accepted). *out
    // receives the key only when it is an RSA key; the caller owns it and
    // frees it with EVP_PKEY_free. -2 for a null path or a file that cannot
    // be opened, else 0 (test *out). An encrypted private key is refused,
    // never prompted for.
    int LoadKey(const char* path, EVP_PKEY** out, bool isPrivate);

    // AES-ECB with a key of `bits` (128, 192 or 256). Encryption pads the
    // input with zero bytes to a multiple of 16 and writes that many bytes;
    // `out` must hold them. Returns the padded length, -1 for a bad key size
    // or an empty input, -2 when the cipher fails.
    int AesEcbEncrypt(const unsigned char* key, int bits, int length, const unsigned char* in,
                      unsigned char* out);
    // `length` must be a non-zero multiple of 16; `out` holds `length`
    // bytes. Returns the plaintext length without its trailing zero bytes,
    // -1 for bad sizes, -2 when the cipher fails.
    int AesEcbDecrypt(const unsigned char* key, int bits, int length, const unsigned char* in,
                      unsigned char* out);

    // RSA with the given padding. `outSize` bounds what is written; it must
    // hold the key's modulus size. Returns the output length, -1 for a null
    // key or buffer, -2 when OpenSSL refuses.
    int RsaPrivateDecrypt(EVP_PKEY* key, int length, const unsigned char* in, unsigned char* out,
                          int outSize, int padding);
    int RsaPublicEncrypt(EVP_PKEY* key, int length, const unsigned char* in, unsigned char* out,
                         int outSize, int padding);

    // Two upper-case hex digits per byte, no terminator; returns 2 x length.
    int HexEncode(int length, const unsigned char* in, char* out);
    // One byte per pair of characters; an odd last character is ignored and
    // a character that is no hex digit counts as 0. Returns the byte count.
    int HexDecode(int length, const char* in, unsigned char* out);

    // The infra Base64 routines: encode returns the text length plus 1;
    // decode stops at the first character outside the alphabet, writes at
    // most outSize bytes (terminating zero included) and returns the byte
    // count, or -1 when they do not fit.
    int Base64Encode(int length, const unsigned char* in, char* out);
    int Base64Decode(const char* in, unsigned char* out, int outSize);
};

} // namespace Encrypt
} // namespace Zolva
