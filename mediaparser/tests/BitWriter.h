// Writes big-endian bit fields and Exp-Golomb codes, to build parameter sets
// and headers for parser tests.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
public:
    void bits(uint64_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bit(int((value >> i) & 1));
    }
    void bit(int b)
    {
        if (m_fill == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= uint8_t(0x80 >> m_fill);
        m_fill = (m_fill + 1) & 7;
    }
    void ue(uint32_t v)
    {
        uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    void se(int32_t v) { ue(v > 0 ? uint32_t(2 * v - 1) : uint32_t(-2 * int64_t(v))); }
    // rbsp_trailing_bits
    void trailing()
    {
        bit(1);
        while (m_fill != 0)
            bit(0);
    }
    void align()
    {
        while (m_fill != 0)
            bit(0);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    // Inserts emulation-prevention bytes into a payload.
    static std::vector<uint8_t> escape(const std::vector<uint8_t>& in)
    {
        std::vector<uint8_t> out;
        int zeros = 0;
        for (uint8_t b : in) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    std::vector<uint8_t> m_bytes;
    int m_fill = 0;
};

// Appends a start code, header bytes and the escaped payload.
inline void appendNal(std::vector<uint8_t>& out, std::initializer_list<uint8_t> header, const std::vector<uint8_t>& payload)
{
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), header);
    std::vector<uint8_t> esc = BitWriter::escape(payload);
    out.insert(out.end(), esc.begin(), esc.end());
}
