#include "mediaparser/streamanalzyer/zvoldstream/ZVPTStream.h"

#include <algorithm>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/rawstream/MPEG4Head.h"

namespace Zolva {
namespace StreamParser {

namespace {
// Bytes of a key frame's payload that the MPEG-4 parser reads.
constexpr int kParsedHead = 100;
} // namespace

CZVPTStream::CZVPTStream() = default;
CZVPTStream::~CZVPTStream() = default;

bool CZVPTStream::IsFrameHeader(uint32_t window)
{
    if (window != kPrivateAudioCode && window != kTag)
        return false;
    m_lastHeader = window;
    return true;
}

bool CZVPTStream::IsHeaderWord(uint32_t window)
{
    return window == kPrivateAudioCode || window == kTag || window == 0xFFFFFFFFu;
}

bool CZVPTStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_lastHeader == kTag)
        return buildVideo(data, pos, info);
    if (!buildAudio(data, pos, kPrivateAudioShortHeader, info))
        return false;
    info->streamtype = 6;
    info->frameseq = nextCounterValue2();
    return true;
}

bool CZVPTStream::buildVideo(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    const uint8_t* head = data->getPointer(pos, kHeader);
    if (!head)
        return false;
    // A 32-bit length from the data: counted in 64 bits.
    const uint64_t length = readLE32(head + 4);
    const FrameState state = frameState(data, pos, kHeader, length);
    if (state == kIncomplete)
        return false;
    info->frametype = 1;
    info->encodetype = 1;
    info->streamtype = 3;
    info->deinterlace = 2;
    if (state == kSearchEnd) {
        // Not a length this window can hold: the frame ends at the next
        // header and is not described further.
        info->valid = 2;
        info->framesubtype = 1;
        info->frameseq = nextCounterValue();
        fillFrameInfo(info);
        return true;
    }
    uint8_t* frame = data->getPointer(pos, int(kHeader + length));
    if (!frame)
        return false;
    info->frameptr = frame;
    info->bodyptr = frame + kHeader;
    info->framedatalen = int(kHeader + length);
    info->framebodylen = int(length);
    describeMPEG4Payload(info->bodyptr, info->framebodylen, info);
    fillFrameInfo(info);
    info->frameseq = nextCounterValue();
    return true;
}

void CZVPTStream::describeMPEG4Payload(const uint8_t* payload, int length, SP_FRAME_INFO* info)
{
    if (m_parser.GetFrameType(payload, length) != 0) {
        info->framesubtype = 1;
        return;
    }
    info->framesubtype = 0;
    if (m_parser.ParseFrame(payload, std::min(length, kParsedHead), *info) != 0) {
        info->width = 352;
        info->height = 288;
    }
    MPEG4HeadReader head;
    uint32_t w = 0xFFFFFFFFu;
    // Words that end before this position are not looked at.
    int skipUntil = 3;
    for (int j = 0; j < length && !head.vopSeen(); ++j) {
        w = (w << 8) | payload[j];
        if (j < skipUntil || (w >> 8) != 1)
            continue;
        skipUntil = j + 1 + head.read(w, payload + j + 1, length - j - 1, info);
    }
}

} // namespace StreamParser
} // namespace Zolva
