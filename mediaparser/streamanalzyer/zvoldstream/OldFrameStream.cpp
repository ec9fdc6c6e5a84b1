#include "mediaparser/streamanalzyer/zvoldstream/OldFrameStream.h"

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

bool COldFrameStream::wordAt(CLogicData* data, int64_t pos, uint32_t& word)
{
    if (!data || pos < 0 || pos + 4 > data->size())
        return false;
    word = 0;
    for (int k = 0; k < 4; ++k)
        word = word << 8 | data->byteAt(int(pos) + k);
    return true;
}

COldFrameStream::FrameState COldFrameStream::frameState(CLogicData* data, int pos, int header, uint64_t length)
{
    if (length > uint64_t(data->capacityWithInput()))
        return kSearchEnd;
    return int64_t(pos) + header + int64_t(length) + 4 <= data->size() ? kComplete : kIncomplete;
}

bool COldFrameStream::buildAudio(CLogicData* data, int pos, int header, SP_FRAME_INFO* info)
{
    const uint8_t* head = data->getPointer(pos, kPrivateAudioShortHeader);
    if (!head || int64_t(pos) + header > data->size())
        return false;
    const int payload = privateAudioPayload(head);
    if (int64_t(pos) + header + payload + 4 > data->size())
        return false;
    uint8_t* frame = data->getPointer(pos, header + payload);
    if (!frame)
        return false;
    describePrivateAudio(frame, header, info);
    return true;
}

bool COldFrameStream::IsHeaderAt(CLogicData* data, int pos, int64_t length)
{
    uint32_t word = 0;
    return wordAt(data, int64_t(pos) + length, word) && IsHeaderWord(word);
}

void COldFrameStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!IsHeaderAt(data, pos, info->framedatalen))
        info->valid = 2;
}

void COldFrameStream::SetFrameLength(int framePos, uint32_t, int endIndex, SP_FRAME_INFO* info)
{
    // The base points the body at the frame's first byte.
    info->framedatalen = endIndex - framePos - 3;
    info->framebodylen = info->framedatalen;
}

} // namespace StreamParser
} // namespace Zolva
