#include "mediaparser/esparse/Rbsp.h"

#include <cstring>

namespace Zolva {
namespace StreamParser {

int prepareRbsp(const uint8_t* nal, int len, uint8_t (&buf)[kRbspWorkBytes], int headerBytes)
{
    std::memset(buf, 0, sizeof buf);
    int n = len < kRbspWorkBytes ? len : kRbspWorkBytes;
    if (!nal || n <= 0)
        return 0;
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
