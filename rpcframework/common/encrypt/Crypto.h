// CCrypto: single cryptographic operations over OpenSSL's EVP layer (RSA
// key loading, RSA encryption and decryption and the key's numbers, AES in
// ECB, CBC and CFB-128 mode with zero padding) and the hex and Base64 text
// forms. Stateless; owns nothing it is handed.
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

    // AES-CBC and AES-CFB-128 with the caller's 16-byte initialisation
    // vector, which is not changed. Encryption pads with zero bytes to a
    // multiple of 16 as AesEcbEncrypt does and returns the padded length.
    // CBC decryption needs a non-zero multiple of 16 and strips the trailing
    // zero bytes; CFB decryption takes any non-zero length and returns it.
    // -1 for a bad key size, length or a null argument, -2 when the cipher
    // fails.
    int AesCbcEncrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                      const unsigned char* in, unsigned char* out);
    int AesCbcDecrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                      const unsigned char* in, unsigned char* out);
    int AesCfbEncrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                      const unsigned char* in, unsigned char* out);
    int AesCfbDecrypt(const unsigned char* key, int bits, const unsigned char* iv, int length,
                      const unsigned char* in, unsigned char* out);

    // The numbers of an RSA key as big-endian bytes without leading zeros:
    // the modulus, the public exponent and the private exponent (a private
    // key only). Returns the byte count, -1 for a null key or buffer or a
    // key without that number, -2 when it does not fit into outSize bytes.
    int RsaModulus(EVP_PKEY* key, unsigned char* out, int outSize);
    int RsaPublicExponent(EVP_PKEY* key, unsigned char* out, int outSize);
    int RsaPrivateExponent(EVP_PKEY* key, unsigned char* out, int outSize);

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
