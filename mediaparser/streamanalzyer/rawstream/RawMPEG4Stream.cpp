#include "mediaparser/streamanalzyer/rawstream/RawMPEG4Stream.h"

#include <algorithm>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/rawstream/MPEG4Head.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kAudio = 0x1F0;
// Past this distance from the frame start without a VOP the frame ends at
// the next header word all the same.
constexpr int kVopSearch = 99;

const uint8_t kEndMark[4] = {0, 0, 1, 0xF0};
const uint8_t kNoBytes[1] = {0};

} // namespace

CRawMPEG4Stream::CRawMPEG4Stream(int audioHeaderLen) : m_audioHeaderLen(audioHeaderLen) {}
CRawMPEG4Stream::~CRawMPEG4Stream() = default;

bool CRawMPEG4Stream::IsFrameHeader(uint32_t window)
{
    if (!isHeader(window))
        return false;
    m_lastHeader = window;
    return true;
}

bool CRawMPEG4Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_lastHeader == kAudio)
        return BuildAudioFrame(data, pos, info);
    if (isHeader(m_lastHeader))
        return buildVideoFrame(data, pos, info);
    return false;
}

void CRawMPEG4Stream::readHeaders(CLogicData* data, int pos, SP_FRAME_INFO* info, int& end)
{
    const int size = data->size();
    uint32_t w = 0xFFFFFFFFu;
    MPEG4HeadReader head;
    // Words that end before this position are not looked at.
    int skipUntil = pos + 3;
    end = -1;
    // Where the first word begins that may end the frame: behind the VOP,
    // or past the distance within which one is looked for.
    int searchFrom = -1;
    for (int j = pos; j < size && searchFrom < 0; ++j) {
        w = (w << 8) | data->byteAt(j);
        if (j < skipUntil)
            continue;
        if (j - pos > kVopSearch) {
            searchFrom = j - 3;
            break;
        }
        if ((w >> 8) != 1)
            continue;
        const int available = std::min(size - j - 1, MPEG4HeadReader::kVolRateBytes);
        const uint8_t* after = available > 0 ? data->getPointer(j + 1, available) : nullptr;
        skipUntil = j + 1 + head.read(w, after, available, info);
        if (head.vopSeen())
            searchFrom = skipUntil - 3;
    }
    if (searchFrom < 0)
        return;
    // The head is read again with every piece (its fields depend on the
    // bytes that are there), the rest of the frame only once.
    const int from = ResumeSearch(data, pos, searchFrom);
    w = 0xFFFFFFFFu;
    for (int j = from; j < size; ++j) {
        w = (w << 8) | data->byteAt(j);
        if (j - 3 >= from && isHeader(w)) {
            SearchEnded();
            end = j - 3;
            return;
        }
    }
    SearchStopped(data, pos);
}

bool CRawMPEG4Stream::buildVideoFrame(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    const int available = data->size() - pos;
    if (available < kMinVideoFrame && !m_flushing)
        return false;
    info->frametype = 1;
    info->framesubtype = 0;
    info->encodetype = 1;
    const int head = std::min(available, kMinVideoFrame);
    bool sawVol = false;
    if (const uint8_t* p = data->getPointer(pos, head)) {
        if (m_parser.ParseFrame(p, head, *info) == 0) {
            sawVol = true;
            m_width = info->width;
            m_height = info->height;
        }
    }
    int end = -1;
    readHeaders(data, pos, info, end);
    if (end < 0)
        return false;
    // Key frames without a layer header of their own keep the rate of the
    // last one, as they keep its size.
    if (sawVol)
        m_rate = info->rate;
    else if (info->rate == 0)
        info->rate = m_rate;
    const int length = end - pos;
    uint8_t* frame = data->getPointer(pos, length);
    if (!frame)
        return false;
    info->frameptr = frame;
    info->bodyptr = frame;
    info->framedatalen = length;
    info->framebodylen = length;
    info->frameseq = nextCounterValue();
    info->deinterlace = 2;
    info->width = m_width;
    info->height = m_height;
    info->streamtype = 21;
    fillFrameInfo(info);
    return true;
}

bool CRawMPEG4Stream::BuildAudioFrame(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    const int64_t available = int64_t(data->size()) - pos;
    if (available < m_audioHeaderLen)
        return false;
    const uint8_t* header = data->getPointer(pos, 8);
    if (!header)
        return false;
    const int payload = privateAudioPayload(header);
    // The next header's four bytes must be there too.
    if (available < int64_t(payload) + m_audioHeaderLen + 4)
        return false;
    uint8_t* frame = data->getPointer(pos, payload + m_audioHeaderLen);
    if (!frame)
        return false;
    describePrivateAudio(frame, m_audioHeaderLen, info);
    info->streamtype = 6;
    info->frameseq = nextCounterValue2();
    return true;
}

void CRawMPEG4Stream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (info->frametype == 2 && !IsHeaderAt(data, pos, info->framedatalen)) {
        info->valid = 2;
        info->framedatalen = 4;
    }
}

void CRawMPEG4Stream::SetFrameLength(int framePos, uint32_t, int endIndex, SP_FRAME_INFO* info)
{
    info->framedatalen = endIndex - framePos - 3;
    info->framebodylen = info->framedatalen;
}

bool CRawMPEG4Stream::IsHeaderAt(CLogicData* data, int framePos, int length)
{
    if (!data)
        return false;
    const int64_t at = int64_t(framePos) + length;
    if (at < 0 || at + 4 > data->size())
        return false;
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k)
        w = w << 8 | data->byteAt(int(at) + k);
    return isHeader(w);
}

int CRawMPEG4Stream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    // The mark ends the last frame, however short it is.
    if (data->setInput(kEndMark, int(sizeof kEndMark)) != kSPOk)
        return kSPOk;
    m_flushing = true;
    ParseData(data, sink);
    m_flushing = false;
    // Nothing that is left can complete any more, least of all the mark.
    if (data->setInput(kNoBytes, 0) == kSPOk)
        data->consume(data->size());
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
