#include "dvrip/src/auth/DesCipher.h"

#include <cstring>

namespace Zolva {
namespace DVRIP {
namespace {

// The permutation and substitution tables of FIPS 46-3; entries are 1-based
// bit positions.
const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kIPInv[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                            38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                            36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                            34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5, 10, 3, 13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7, 12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2, 8,  13, 7, 0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8, 15, 3,  0, 11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5, 2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7, 2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4, 3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4, 14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5, 2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3, 2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8, 13, 3,  12, 9, 7,  5,  10, 6, 1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1, 4,  11, 13, 12, 3, 7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

void bytesToBits(const uint8_t* in, size_t bytes, uint8_t* bits)
{
    for (size_t i = 0; i < bytes * 8; ++i) {
        bits[i] = (in[i / 8] >> (i % 8)) & 1;
    }
}

void bitsToBytes(const uint8_t* bits, size_t bytes, uint8_t* out)
{
    std::memset(out, 0, bytes);
    for (size_t i = 0; i < bytes * 8; ++i) {
        out[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
    }
}

void permute(const uint8_t* in, const uint8_t* table, size_t count, uint8_t* out)
{
    uint8_t temp[64];
    for (size_t i = 0; i < count; ++i) {
        temp[i] = in[table[i] - 1];
    }
    std::memcpy(out, temp, count);
}

void rotateLeft(uint8_t* bits, size_t length, size_t count)
{
    uint8_t temp[28];
    std::memcpy(temp, bits, count);
    std::memmove(bits, bits + count, length - count);
    std::memcpy(bits + length - count, temp, count);
}

void buildSchedule(const uint8_t key[8], uint8_t schedule[16][48])
{
    uint8_t bits[64];
    uint8_t cd[56];
    bytesToBits(key, 8, bits);
    permute(bits, kPC1, 56, cd);
    for (int round = 0; round < 16; ++round) {
        rotateLeft(cd, 28, kShifts[round]);
        rotateLeft(cd + 28, 28, kShifts[round]);
        permute(cd, kPC2, 48, schedule[round]);
    }
}

// f(R, K) into out (32 bits).
void roundFunction(const uint8_t r[32], const uint8_t k[48], uint8_t out[32])
{
    uint8_t x[48];
    permute(r, kE, 48, x);
    for (int i = 0; i < 48; ++i) {
        x[i] ^= k[i];
    }
    uint8_t s[32];
    for (int j = 0; j < 8; ++j) {
        const uint8_t* b = x + 6 * j;
        const int row = 2 * b[0] + b[5];
        const int column = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
        const uint8_t v = kS[j][row * 16 + column];
        for (int n = 0; n < 4; ++n) {
            s[4 * j + n] = (v >> n) & 1;
        }
    }
    permute(s, kP, 32, out);
}

} // namespace

CDesCipher::CDesCipher() : m_triple(false)
{
    std::memset(m_schedule, 0, sizeof(m_schedule));
}

void CDesCipher::setKey(const uint8_t* key, size_t keyLength)
{
    uint8_t padded[16] = {};
    if (key != nullptr) {
        std::memcpy(padded, key, keyLength < 16 ? keyLength : 16);
    }
    buildSchedule(padded, m_schedule[0]);
    m_triple = keyLength > 8;
    if (m_triple) {
        buildSchedule(padded + 8, m_schedule[1]);
    }
}

void CDesCipher::block(Direction direction, int half, const uint8_t in[8], uint8_t out[8]) const
{
    const uint8_t(*keys)[48] = m_schedule[half == 2 ? 1 : 0];
    uint8_t bits[64];
    bytesToBits(in, 8, bits);
    permute(bits, kIP, 64, bits);
    uint8_t* l = bits;
    uint8_t* r = bits + 32;
    uint8_t fOut[32];
    uint8_t temp[32];
    for (int i = 0; i < 16; ++i) {
        if (direction == encrypt) {
            roundFunction(r, keys[i], fOut);
            std::memcpy(temp, r, 32);
            for (int n = 0; n < 32; ++n) {
                r[n] = l[n] ^ fOut[n];
            }
            std::memcpy(l, temp, 32);
        } else {
            roundFunction(l, keys[15 - i], fOut);
            std::memcpy(temp, l, 32);
            for (int n = 0; n < 32; ++n) {
                l[n] = r[n] ^ fOut[n];
            }
            std::memcpy(r, temp, 32);
        }
    }
    // L followed by R, without exchanging the halves.
    permute(bits, kIPInv, 64, bits);
    bitsToBytes(bits, 8, out);
}

int CDesCipher::decryptBuffer(uint8_t* out, const uint8_t* in, size_t length) const
{
    if (out == nullptr || in == nullptr || length % 8 != 0 || length > 0x7fffffff) {
        return -1;
    }
    for (size_t i = 0; i < length; i += 8) {
        uint8_t b[8];
        block(decrypt, 1, in + i, b);
        if (m_triple) {
            block(encrypt, 2, b, b);
            block(decrypt, 1, b, b);
        }
        std::memcpy(out + i, b, 8);
    }
    return static_cast<int>(length);
}

int decryptDesBuffer(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* key, size_t keyLength)
{
    if (out == nullptr || in == nullptr || key == nullptr || length % 8 != 0) {
        return -1;
    }
    // A cipher of its own per call: the login decoder keeps no state between
    // requests, so concurrent logins cannot mix their keys.
    CDesCipher cipher;
    cipher.setKey(key, keyLength);
    return cipher.decryptBuffer(out, in, length);
}

} // namespace DVRIP
} // namespace Zolva
