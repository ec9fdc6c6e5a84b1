// CDesCipher: the DES block cipher in the bit conventions of the DVRIP login
// format, and the buffer decoder that the login's password decoder uses on
// the encoded user name and password fields.
//
// The conventions, which the login format depends on and which make the
// published DES test vectors not apply as they stand:
//  - a byte string is an array of bits, bit i being bit (i mod 8) of byte
//    i / 8 counted from the least significant end;
//  - an S-box result is written least significant bit first;
//  - the final permutation takes L followed by R (no exchange of the halves
//    after the last round).
// Keys of up to 8 bytes select single DES; 9 to 16 bytes select two-key
// triple DES (decrypt K1, encrypt K2, decrypt K1), the second half zero
// padded. Bytes after the 16th are ignored.
//
// A value type holding one key's schedules; not locked, one user at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace DVRIP {

class CDesCipher {
public:
    enum Direction { encrypt = 0, decrypt = 1 };

    CDesCipher();

    // Builds the schedules of the key (null reads as the empty key).
    void setKey(const uint8_t* key, size_t keyLength);
    bool isTriple() const { return m_triple; }

    // One 8-byte block with the schedule of key half 1 or 2; out may equal in.
    void block(Direction direction, int half, const uint8_t in[8], uint8_t out[8]) const;

    // Decrypts length / 8 independent blocks (no chaining, no padding) with
    // the key set last; out may equal in. -1 for a null buffer or a length
    // that is no multiple of 8 (out untouched), else the length.
    int decryptBuffer(uint8_t* out, const uint8_t* in, size_t length) const;

private:
    // 16 round keys of 48 bits, one bit per byte.
    uint8_t m_schedule[2][16][48];
    bool m_triple;
};

// The login's decoder: sets the key and decrypts the buffer. -1 when out, in
// or key is null or the length is no multiple of 8, else the length.
int decryptDesBuffer(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* key, size_t keyLength);

} // namespace DVRIP
} // namespace Zolva
