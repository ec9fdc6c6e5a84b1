// Big-endian bit reader with Exp-Golomb codes for sequence and slice headers.
//
// Reads only inside the range given to init(): bits past its end read as 0,
// and an Exp-Golomb code never runs past 32 leading zero bits, so parsers fed
// damaged or truncated headers end with garbage values, never a stray read.
// Does not own the bytes. Shared by the parsers and the packagers, which
// read parameter sets for their containers' decoder configurations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamParser {

class CSPBitReader {
public:
    CSPBitReader() = default;
    CSPBitReader(const uint8_t* data, size_t length) { init(data, length); }

    void clear();
    void init(const uint8_t* data, size_t length);

    // Next n bits (0..32), most significant first; the position stays.
    uint32_t peekBits(int n) const;
    void skipBits(int n);
    void alignByte();
    uint32_t readBits(int n);
    uint32_t readBit() { return readBits(1); }
    // ue(v); a code of 32 or more leading zeros (only damaged data has one)
    // answers 0xFFFFFFFF and marks the reader overrun.
    uint32_t readUE();
    // se(v), clamped to the int32 range.
    int32_t readSE();

    // Bits consumed since init().
    uint64_t bitsRead() const { return m_bitPos; }
    uint64_t bitsLeft() const;
    // True once a read went past the end of the range or met an impossible
    // Exp-Golomb code: what was read since then is not data.
    bool overrun() const { return m_overrun; }
    bool atByteBoundary() const { return (m_bitPos & 7) == 0; }
    size_t bytePos() const { return size_t(m_bitPos >> 3); }

private:
    const uint8_t* m_start = nullptr;
    size_t m_length = 0;
    uint64_t m_bitPos = 0;
    bool m_overrun = false;
};

} // namespace StreamParser
} // namespace Zolva
