#include "mediaparser/utils/SPAes.h"

#include <cstring>
#include <new>

namespace Zolva {
namespace StreamParser {

namespace {

struct AesTables {
    uint8_t exp[256];
    uint8_t log[256];
    uint8_t sbox[256];
    uint8_t inv[256];

    AesTables()
    {
        // Powers of the generator 3, reduced by x^8 + x^4 + x^3 + x + 1.
        uint8_t x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = x;
            log[x] = uint8_t(i);
            uint8_t twice = uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
            x = uint8_t(twice ^ x);
        }
        exp[255] = exp[0];
        log[0] = 0;
        for (int i = 0; i < 256; ++i) {
            uint8_t b = i ? exp[255 - log[i]] : 0; // multiplicative inverse
            uint8_t s = b;
            for (int r = 1; r <= 4; ++r)
                s ^= uint8_t((b << r) | (b >> (8 - r)));
            s ^= 0x63;
            sbox[i] = s;
            inv[s] = uint8_t(i);
        }
    }

    uint8_t mul(uint8_t a, uint8_t b) const
    {
        if (!a || !b)
            return 0;
        return exp[(log[a] + log[b]) % 255];
    }
};

// Built on first use; a function-local static so that two parsers created on
// two threads at once cannot race on the tables.
const AesTables& tables()
{
    static const AesTables t;
    return t;
}

} // namespace

struct CSPAes::KeySchedule {
    int nk = 0;
    int rounds = 0;
    uint8_t roundKey[15][16]{}; // (Nr + 1) round keys, column-major bytes
};

CSPAes::CSPAes()
{
    tables();
}

CSPAes::~CSPAes() = default;

bool CSPAes::HasKey()
{
    return m_key != nullptr;
}

bool CSPAes::SetKey(const uint8_t* key, int keyLength)
{
    if (!key || keyLength <= 0 || keyLength >= 64 || ((keyLength & 1) && keyLength != 1))
        return false;
    m_key.reset();
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        return false;
    std::unique_ptr<KeySchedule> ks(new (std::nothrow) KeySchedule);
    if (!ks)
        return false;
    const AesTables& t = tables();
    int nk = keyLength / 4;
    int nr = nk + 6;
    int total = 4 * (nr + 1);
    uint8_t w[60][4];
    for (int i = 0; i < nk; ++i)
        for (int j = 0; j < 4; ++j)
            w[i][j] = key[4 * i + j];
    uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint8_t tmp[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
        if (i % nk == 0) {
            uint8_t first = tmp[0];
            tmp[0] = uint8_t(t.sbox[tmp[1]] ^ rcon);
            tmp[1] = t.sbox[tmp[2]];
            tmp[2] = t.sbox[tmp[3]];
            tmp[3] = t.sbox[first];
            rcon = uint8_t((rcon << 1) ^ ((rcon & 0x80) ? 0x1B : 0));
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : tmp)
                b = t.sbox[b];
        }
        for (int j = 0; j < 4; ++j)
            w[i][j] = uint8_t(w[i - nk][j] ^ tmp[j]);
    }
    for (int r = 0; r <= nr; ++r)
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 4; ++j)
                ks->roundKey[r][4 * c + j] = w[4 * r + c][j];
    ks->nk = nk;
    ks->rounds = nr;
    m_key = std::move(ks);
    return true;
}

namespace {

// The state is kept as the 16 input bytes: byte i is row i % 4, column i / 4.
void addRoundKey(uint8_t* s, const uint8_t* k)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

void subBytes(uint8_t* s, const uint8_t* box)
{
    for (int i = 0; i < 16; ++i)
        s[i] = box[s[i]];
}

void shiftRows(uint8_t* s, bool inverse)
{
    uint8_t o[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            int from = inverse ? (c + 4 - r) % 4 : (c + r) % 4;
            o[4 * c + r] = s[4 * from + r];
        }
    std::memcpy(s, o, 16);
}

void mixColumns(const AesTables& t, uint8_t* s, bool inverse)
{
    static const uint8_t fwd[4] = {2, 3, 1, 1};
    static const uint8_t inv[4] = {14, 11, 13, 9};
    const uint8_t* m = inverse ? inv : fwd;
    for (int c = 0; c < 4; ++c) {
        uint8_t* col = s + 4 * c;
        uint8_t o[4];
        for (int r = 0; r < 4; ++r) {
            uint8_t v = 0;
            for (int k = 0; k < 4; ++k)
                v ^= t.mul(m[(k - r + 4) % 4], col[k]);
            o[r] = v;
        }
        std::memcpy(col, o, 4);
    }
}

} // namespace

bool CSPAes::encryptBlock(uint8_t block[16]) const
{
    if (!m_key)
        return false;
    const AesTables& t = tables();
    const int nr = m_key->rounds;
    addRoundKey(block, m_key->roundKey[0]);
    for (int r = 1; r < nr; ++r) {
        subBytes(block, t.sbox);
        shiftRows(block, false);
        mixColumns(t, block, false);
        addRoundKey(block, m_key->roundKey[r]);
    }
    subBytes(block, t.sbox);
    shiftRows(block, false);
    addRoundKey(block, m_key->roundKey[nr]);
    return true;
}

bool CSPAes::decryptBlock(uint8_t block[16]) const
{
    if (!m_key)
        return false;
    const AesTables& t = tables();
    const int nr = m_key->rounds;
    addRoundKey(block, m_key->roundKey[nr]);
    for (int n = nr - 1; n >= 0; --n) {
        shiftRows(block, true);
        subBytes(block, t.inv);
        addRoundKey(block, m_key->roundKey[n]);
        if (n != 0)
            mixColumns(t, block, true);
    }
    return true;
}

namespace {

template <typename BlockFn>
bool runBlocks(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength, BlockFn fn)
{
    int whole = srcLength / 16 * 16;
    if (*dstLength < whole)
        return false;
    for (int off = 0; off < whole; off += 16) {
        uint8_t block[16];
        std::memcpy(block, src + off, 16);
        if (!fn(block))
            return false;
        std::memcpy(dst + off, block, 16);
    }
    *dstLength = whole;
    return true;
}

} // namespace

bool CSPAes::Encrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength)
{
    if (!src || !dst || !dstLength || srcLength < 16)
        return false;
    return runBlocks(src, srcLength, dst, dstLength, [this](uint8_t* b) { return encryptBlock(b); });
}

bool CSPAes::Decrypt(const uint8_t* src, int srcLength, uint8_t* dst, int* dstLength)
{
    if (!src || !dst || !dstLength)
        return false;
    if (srcLength < 16) {
        *dstLength = 0;
        return true;
    }
    return runBlocks(src, srcLength, dst, dstLength, [this](uint8_t* b) { return decryptBlock(b); });
}

} // namespace StreamParser
} // namespace Zolva
