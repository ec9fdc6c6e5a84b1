#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"

#include "mediaparser/streamanalzyer/LogicData.h"

namespace Zolva {
namespace StreamParser {

namespace {
const uint8_t kNoBytes[1] = {0};
}

CRawMPEG2Stream::CRawMPEG2Stream() = default;
CRawMPEG2Stream::~CRawMPEG2Stream() = default;

int CRawMPEG2Stream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    // The end of the data ends the last frame, however short it is.
    m_flushing = true;
    ParseData(data, sink);
    m_flushing = false;
    return kSPOk;
}

bool CRawMPEG2Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const int size = data->size();
    if (size - pos < kMinFrame && !m_flushing)
        return false;
    info->frametype = 1;
    info->framesubtype = 0;
    info->encodetype = 9;
    uint32_t w = 0xFFFFFFFFu;
    bool picture = false;
    int length = -1;
    for (int j = pos; j < size; ++j) {
        w = w << 8 | data->byteAt(j);
        if (j - 3 < pos)
            continue;
        if (!picture) {
            picture = w == 0x100;
        } else if (isSync(w)) {
            length = j - 3 - pos;
            break;
        }
    }
    if (length < 0) {
        if (!m_flushing || !picture)
            return false;
        length = size - pos;
    }
    info->framedatalen = length;
    info->frameseq = nextCounterValue();
    info->framebodylen = length;
    info->deinterlace = 2;
    info->streamtype = 25;
    uint8_t* p = data->getPointer(pos, length);
    if (!p)
        return false;
    info->frameptr = p;
    info->bodyptr = p;
    if (m_parser.ParseFrame(p, length, *info) != 0)
        info->valid = 9;
    fillFrameInfo(info);
    return true;
}

} // namespace StreamParser
} // namespace Zolva
