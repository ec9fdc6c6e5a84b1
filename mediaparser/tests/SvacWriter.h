// Writes SVAC units for reader tests: sequence headers, slices of frame
// pictures and of fields, other units, junk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mediaparser/tests/BitWriter.h"

namespace SvacTest {

using Bytes = std::vector<uint8_t>;

enum Field { kFrame = 0, kTop = 1, kBottom = 2 };

// Writes SVAC units; remembers the frame-coding flag of the last sequence
// header, which decides whether slices carry field flags.
class SvacWriter {
public:
    // Returns the offset of the unit's start code.
    size_t sequence(int width, int height, bool progressive, uint32_t rateDivisor = 0, uint32_t rateDividend = 0)
    {
        BitWriter w;
        w.bits(0x20, 8);
        w.bits(0x40, 8);
        w.ue(0);
        w.bits(1, 2);
        w.ue(0);
        w.ue(0);
        w.ue(uint32_t(width / 16 - 1));
        w.ue(uint32_t(height / 16 - 1));
        w.bit(progressive);
        w.bits(0, 2);
        const bool timing = rateDivisor != 0;
        w.bit(timing);
        w.bit(timing);
        if (timing) {
            w.bits(rateDivisor, 32);
            w.bits(rateDividend, 32);
            w.bit(1);
        }
        w.trailing();
        m_progressive = progressive;
        return unit(7, w.bytes());
    }
    // sliceType 2 I, 0 P, 1 B; unit type 2 for IDR pictures, 1 otherwise.
    size_t slice(int sliceType, Field field = kFrame, uint32_t firstMb = 0, size_t body = 200)
    {
        const int type = sliceType == 2 ? 2 : 1;
        BitWriter w;
        w.ue(0);
        w.bits(m_frameNum++ & 0xFF, 8);
        if (type == 2)
            w.ue(0);
        if (!m_progressive) {
            w.bit(field != kFrame);
            if (field != kFrame)
                w.bit(field == kBottom);
        }
        w.ue(firstMb);
        w.ue(uint32_t(sliceType));
        w.trailing();
        Bytes payload = w.bytes();
        payload.resize(payload.size() + body, 0x5A);
        return unit(type, payload);
    }
    size_t other(int type, size_t body = 30)
    {
        return unit(type, Bytes(body, 0x33));
    }
    void junk(size_t n) { out.insert(out.end(), n, 0x77); }
    // Lengthens the last unit.
    void pad(size_t n) { out.insert(out.end(), n, 0x5A); }

    Bytes out;
    // Three-byte start codes in place of four-byte ones.
    bool shortCodes = false;

private:
    size_t unit(int type, const Bytes& payload)
    {
        const size_t at = out.size();
        appendNal(out, {uint8_t(type << 2)}, payload);
        if (shortCodes)
            out.erase(out.begin() + long(at));
        return at;
    }

    bool m_progressive = false;
    uint32_t m_frameNum = 0;
};

} // namespace SvacTest
