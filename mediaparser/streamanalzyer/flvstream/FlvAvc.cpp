#include "mediaparser/streamanalzyer/flvstream/FlvAvc.h"

#include <cstring>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {
const uint8_t kStartCode[4] = {0, 0, 0, 1};
}

FlvAvcUnits scanFlvAvcUnits(const uint8_t* units, int length)
{
    FlvAvcUnits scan;
    if (!units)
        return scan;
    const int searchEnd = length < kFlvParameterSetSearch ? length : kFlvParameterSetSearch;
    int q = 0;
    while (length - q >= 4) {
        const uint32_t n = readBE32(units + q);
        if (n > uint32_t(length - q - 4)) {
            scan.cut = true;
            break;
        }
        if (q < searchEnd && n > 0) {
            const int type = units[q + 4] & 0x1F;
            scan.ownParameterSets = scan.ownParameterSets || type == 7 || type == 8;
        }
        scan.startCodeBytes += 4 + int64_t(n);
        q += 4 + int(n);
    }
    scan.unitBytes = q;
    return scan;
}

void writeFlvAvcFrame(const uint8_t* units, const FlvAvcUnits& scan, const uint8_t* sps, int spsLength,
                      const uint8_t* pps, int ppsLength, uint8_t* out)
{
    uint8_t* w = out;
    if (sps && spsLength > 0) {
        std::memcpy(w, sps, size_t(spsLength));
        w += spsLength;
    }
    if (pps && ppsLength > 0) {
        std::memcpy(w, pps, size_t(ppsLength));
        w += ppsLength;
    }
    for (int q = 0; q < scan.unitBytes;) {
        const int n = int(readBE32(units + q));
        std::memcpy(w, kStartCode, 4);
        if (n > 0)
            std::memcpy(w + 4, units + q + 4, size_t(n));
        w += 4 + n;
        q += 4 + n;
    }
}

} // namespace StreamParser
} // namespace Zolva
