#include "mediaparser/fileanalzyer/mp4/BoxSearch.h"

#include <algorithm>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

bool findChildBox(const char* tag, const uint8_t* from, int64_t length, const uint8_t*& box, int64_t& boxLength)
{
    if (!from || length < 8)
        return false;
    const int at = findFourCC(tag, from, int(std::min<int64_t>(length, INT32_MAX)));
    if (at < 0)
        return false;
    box = from + at;
    boxLength = std::min<int64_t>(readBE32(box), length - at);
    if (boxLength < 8)
        boxLength = std::min<int64_t>(8, length - at);
    return true;
}

int readHeaderTimes(const uint8_t* box, uint64_t& creation, uint32_t& timeScale, uint64_t& duration)
{
    if (box[8] == 1) {
        creation = readBE64(box + 12);
        timeScale = readBE32(box + 28);
        duration = readBE64(box + 32);
        return 12;
    }
    creation = readBE32(box + 12);
    timeScale = readBE32(box + 20);
    duration = readBE32(box + 24);
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
