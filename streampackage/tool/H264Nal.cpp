#include "streampackage/tool/H264Nal.h"

#include <cstring>

#include "streampackage/tool/ByteWriter.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// First position from `from` on where a start code of either form begins;
// `length` when there is none.
size_t nextStartCode(const uint8_t* s, size_t length, size_t from)
{
    for (size_t i = from; i + 2 < length; ++i) {
        if (startCodeAt(s, length, i)) {
            return i;
        }
    }
    return length;
}

// The first NAL unit whose header byte b has (b & mask) == value.
int findUnit(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity, uint8_t mask, uint8_t value)
{
    if (!dst || capacity == 0) {
        return -1;
    }
    if (!src || length < 4) {
        return 0;
    }
    for (size_t i = 0; i + 3 < length; ++i) {
        if (src[i] != 0 || src[i + 1] != 0 || src[i + 2] != 1 || (src[i + 3] & mask) != value) {
            continue;
        }
        size_t begin = i + 3;
        size_t end = nextStartCode(src, length, begin);
        size_t unit = end - begin;
        if (unit > capacity) {
            return 0;
        }
        std::memcpy(dst, src + begin, unit);
        return int(unit);
    }
    return 0;
}

}  // namespace

size_t startCodeAt(const uint8_t* s, size_t length, size_t p)
{
    if (p + 3 < length && s[p] == 0 && s[p + 1] == 0 && s[p + 2] == 0 && s[p + 3] == 1) {
        return 4;
    }
    if (p + 2 < length && s[p] == 0 && s[p + 1] == 0 && s[p + 2] == 1) {
        return 3;
    }
    return 0;
}

// Calls `unit`(begin, length) for every NAL unit behind a start code, in
// order, until it returns false.
template <typename F>
static void forEachUnit(const uint8_t* src, size_t srcLength, F unit)
{
    size_t p = 0;
    while (p + 3 < srcLength) {
        size_t code = startCodeAt(src, srcLength, p);
        if (code == 0) {
            ++p;
            continue;
        }
        size_t begin = p + code;
        size_t end = nextStartCode(src, srcLength, p + 3);
        if (!unit(begin, end - begin)) {
            return;
        }
        p = end;  // always beyond p: the search starts behind the start code
    }
}

int annexBToLengthPrefixed(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity)
{
    if (!dst || capacity == 0) {
        return -1;
    }
    if (!src) {
        return 0;
    }
    size_t written = 0;
    forEachUnit(src, srcLength, [&](size_t begin, size_t unit) {
        if (unit + 4 > capacity - written) {
            return false;
        }
        writeBE32(dst + written, uint32_t(unit));
        std::memcpy(dst + written + 4, src + begin, unit);
        written += unit + 4;
        return true;
    });
    return int(written);
}

size_t lengthPrefixedSize(const uint8_t* src, size_t srcLength)
{
    size_t total = 0;
    if (src) {
        forEachUnit(src, srcLength, [&](size_t, size_t unit) {
            total += unit + 4;
            return true;
        });
    }
    return total;
}

int findH264Sps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity)
{
    return findUnit(src, length, dst, capacity, 0x1F, 7);
}

int findH264Pps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity)
{
    return findUnit(src, length, dst, capacity, 0x1F, 8);
}

// H.265 keeps the type in bits 6 to 1 of the first header byte.
int findHevcVps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity)
{
    return findUnit(src, length, dst, capacity, 0x7E, 32 << 1);
}

int findHevcSps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity)
{
    return findUnit(src, length, dst, capacity, 0x7E, 33 << 1);
}

int findHevcPps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity)
{
    return findUnit(src, length, dst, capacity, 0x7E, 34 << 1);
}

}  // namespace StreamPackage
}  // namespace Zolva
