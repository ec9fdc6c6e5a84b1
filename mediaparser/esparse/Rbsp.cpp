#include "mediaparser/esparse/Rbsp.h"

#include <cstring>

namespace Zolva {
namespace StreamParser {

namespace {

// The bytes of nal[from, n) without the 03 of each 00 00 03 (scanning goes
// on behind the two zeros), into buf; the count written. The runs between
// escapes are found by their 03 and copied whole.
int copyUnescaped(const uint8_t* nal, int from, int n, uint8_t* buf)
{
    int out = 0;
    int p = from;   // first byte not yet copied
    int k = p + 2;  // where an escape's 03 may stand next
    while (k < n) {
        const void* hit = std::memchr(nal + k, 3, size_t(n - k));
        if (hit == nullptr)
            break;
        k = int(static_cast<const uint8_t*>(hit) - nal);
        if (nal[k - 1] != 0 || nal[k - 2] != 0) {
            ++k;
            continue;
        }
        std::memcpy(buf + out, nal + p, size_t(k - p));
        out += k - p;
        p = k + 1;
        k = p + 2;
    }
    std::memcpy(buf + out, nal + p, size_t(n - p));
    return out + (n - p);
}

} // namespace

int prepareRbsp(const uint8_t* nal, int len, uint8_t (&buf)[kRbspWorkBytes], int headerBytes)
{
    int n = len < kRbspWorkBytes ? len : kRbspWorkBytes;
    if (!nal || n <= 0) {
        std::memset(buf, 0, sizeof buf);
        return 0;
    }
    // The common unit: its start code at the front (three or four bytes).
    // Nothing before the start code can be an escape then, and the bytes
    // behind the header are unescaped as they are copied.
    const int code = n > 2 && nal[0] == 0 && nal[1] == 0 && nal[2] == 1 ? 0
                     : n > 3 && nal[0] == 0 && nal[1] == 0 && nal[2] == 0 && nal[3] == 1 ? 1
                                                                                         : -1;
    if (code >= 0 && code + 2 + headerBytes < n) {
        const int m = copyUnescaped(nal, code + 3 + headerBytes, n, buf);
        std::memset(buf + m, 0, sizeof buf - size_t(m));
        return m;
    }
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, nal, size_t(n));
    bool headerDropped = false;
    int p = 0;
    while (p + 2 < n) {
        if (!headerDropped && p + 2 + headerBytes < n && buf[p] == 0 && buf[p + 1] == 0 && buf[p + 2] == 1) {
            int cut = p + 3 + headerBytes;
            std::memmove(buf, buf + cut, size_t(n - cut));
            std::memset(buf + n - cut, 0, size_t(cut));
            n -= cut;
            headerDropped = true;
            p = 0;
            continue;
        }
        if (buf[p] == 0 && buf[p + 1] == 0 && buf[p + 2] == 3) {
            std::memmove(buf + p + 2, buf + p + 3, size_t(n - p - 3));
            buf[n - 1] = 0;
            --n;
            // The escaped zeros end here: scanning resumes behind them, so an
            // 03 right after an escape is data.
            p += 2;
            continue;
        }
        ++p;
    }
    return n;
}

} // namespace StreamParser
} // namespace Zolva
