#include "infra/utils/SPBitReader.h"

namespace Zolva {
namespace StreamParser {

void CSPBitReader::clear()
{
    *this = CSPBitReader();
}

void CSPBitReader::init(const uint8_t* data, size_t length)
{
    m_start = data;
    m_length = data ? length : 0;
    m_bitPos = 0;
    m_overrun = false;
}

uint32_t CSPBitReader::peekBits(int n) const
{
    if (n <= 0)
        return 0;
    if (n > 32)
        n = 32;
    // Gather the five bytes that can hold n bits at any bit offset; bytes
    // past the end count as zero.
    uint64_t byte = m_bitPos >> 3;
    uint64_t acc = 0;
    for (int k = 0; k < 5; ++k) {
        uint64_t idx = byte + uint64_t(k);
        acc = (acc << 8) | (idx < m_length ? m_start[idx] : 0);
    }
    unsigned shift = unsigned(40 - int(m_bitPos & 7) - n);
    return uint32_t((acc >> shift) & ((uint64_t(1) << n) - 1));
}

void CSPBitReader::skipBits(int n)
{
    if (n <= 0)
        return;
    uint64_t limit = uint64_t(m_length) * 8;
    m_bitPos += uint64_t(n);
    if (m_bitPos > limit) {
        // Park just past the end so that repeated reads cannot wrap.
        m_bitPos = limit + 1;
        m_overrun = true;
    }
}

void CSPBitReader::alignByte()
{
    if (m_bitPos & 7)
        skipBits(int(8 - (m_bitPos & 7)));
}

uint32_t CSPBitReader::readBits(int n)
{
    uint32_t v = peekBits(n);
    skipBits(n > 32 ? 32 : n);
    return v;
}

uint32_t CSPBitReader::readUE()
{
    int zeros = 0;
    while (readBits(1) == 0) {
        if (++zeros >= 32 || m_overrun) {
            m_overrun = true;
            return 0xFFFFFFFFu;
        }
    }
    if (zeros == 0)
        return 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + readBits(zeros));
}

int32_t CSPBitReader::readSE()
{
    uint64_t k = readUE();
    int64_t v = int64_t((k + 1) / 2);
    if (!(k & 1))
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return int32_t(v);
}

uint64_t CSPBitReader::bitsLeft() const
{
    uint64_t limit = uint64_t(m_length) * 8;
    return m_bitPos >= limit ? 0 : limit - m_bitPos;
}

} // namespace StreamParser
} // namespace Zolva
