#include "infra/infra3/Base64.h"

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Infra {

namespace {

const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character, -1 for anything else.
int valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Characters from the start of the text that belong to the alphabet.
size_t alphabetRun(const char* text)
{
    size_t n = 0;
    if (text) {
        while (valueOf(static_cast<unsigned char>(text[n])) >= 0) ++n;
    }
    return n;
}

// Bytes decoded from `count` alphabet characters: 3 per full group, 1 or 2
// for a final group of 2 or 3 characters, none for a single one.
int64_t decodedBytes(size_t count)
{
    int64_t groups = static_cast<int64_t>(count / 4);
    int64_t rest = static_cast<int64_t>(count % 4);
    return groups * 3 + (rest > 1 ? rest - 1 : 0);
}

} // namespace

int base64EncodedSize(int length)
{
    if (length < 0) length = 0;
    return static_cast<int>(4 * ((static_cast<int64_t>(length) + 2) / 3) + 1);
}

int base64Encode(char* output, const char* input, int length)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    if (length < 0 || !in) length = 0;
    char* out = output;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    int rest = length - i;
    if (rest == 1) {
        uint32_t v = uint32_t(in[i]) << 16;
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (rest == 2) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = '=';
    }
    *out++ = '\0';
    return static_cast<int>(out - output);
}

int base64DecodedSize(const char* text)
{
    int64_t n = decodedBytes(alphabetRun(text)) + 1;
    return n > INT32_MAX ? -1 : static_cast<int>(n);
}

int base64Decode(char* output, const char* text, int outputSize)
{
    size_t count = alphabetRun(text);
    int64_t bytes = decodedBytes(count);
    if (!output || outputSize <= 0 || bytes + 1 > outputSize) {
        return -1;
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < count; ++i) {
        acc = (acc << 6) | static_cast<uint32_t>(valueOf(in[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = static_cast<unsigned char>((acc >> bits) & 0xFF);
        }
    }
    *out = 0;
    return static_cast<int>(bytes);
}

} // namespace Infra
} // namespace Zolva
