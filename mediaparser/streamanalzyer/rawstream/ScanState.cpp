#include "mediaparser/streamanalzyer/rawstream/ScanState.h"

#include <algorithm>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

void ScanState::startOver()
{
    next = 0;
    word = 0xFFFFFFFFu;
    inFrame = false;
    picture = false;
    frameStart = 0;
    dropped = false;
}

void ScanState::follow(const CLogicData& data)
{
    if (data.clearCount() != clears || next > data.size()) {
        startOver();
        clears = data.clearCount();
    }
}

int ScanState::dropBehind(CLogicData& data)
{
    const int keep = inFrame ? frameStart : std::max(next - 3, 0);
    const int r = data.consume(keep);
    if (r != kSPOk) {
        startOver();
        return r;
    }
    next -= keep;
    frameStart = inFrame ? frameStart - keep : 0;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
