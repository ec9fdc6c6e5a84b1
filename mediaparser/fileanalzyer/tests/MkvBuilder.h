// Hand-built Matroska bytes for the tests: EBML sizes, elements with their
// headers, big-endian numbers and floats.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace MkvBuild {

using Bytes = std::vector<uint8_t>;

inline Bytes ebmlSize(uint64_t v)
{
    int n = 1;
    while (n < 8 && v >= (uint64_t(1) << (7 * n)) - 1)
        ++n;
    Bytes out;
    for (int i = n - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
    out[0] |= uint8_t(0x80 >> (n - 1));
    return out;
}

inline Bytes element(uint32_t id, const Bytes& data)
{
    Bytes out;
    for (int i = 3; i >= 0; --i)
        if (id >> (8 * i) || !out.empty())
            out.push_back(uint8_t(id >> (8 * i)));
    const Bytes s = ebmlSize(data.size());
    out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes text(const char* s, size_t n = 0)
{
    return Bytes(s, s + (n ? n : std::strlen(s)));
}

inline Bytes be(uint64_t v, int n)
{
    Bytes out;
    for (int i = n - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

inline Bytes doubleBE(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return be(bits, 8);
}

inline Bytes floatBE(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return be(bits, 4);
}

} // namespace MkvBuild
