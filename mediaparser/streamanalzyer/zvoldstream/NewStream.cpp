#include "mediaparser/streamanalzyer/zvoldstream/NewStream.h"

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kDataCode = 0x1F1;
constexpr int kMinDataFrame = 17;

bool isVideoCode(uint32_t w)
{
    return w >= 0x1FA && w <= 0x1FD;
}

uint32_t readLE24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Header length of a data frame by its byte 4.
int dataHeaderLength(uint8_t kind)
{
    static const int kLengths[8] = {0, 12, 12, 0, 17, 16, 17, 12};
    return kind < 8 ? kLengths[kind] : 0;
}

// Sizes that keep an interlace mode of 0.
bool isInterlacedSize(int32_t width, int32_t height)
{
    return width == 704 ? (height == 576 || height == 480) : width == 352 && (height == 576 || height == 480);
}

} // namespace

CNewStream::CNewStream(int variant) : m_variant(variant) {}
CNewStream::~CNewStream() = default;

bool CNewStream::IsFrameHeader(uint32_t window)
{
    if (window != kPrivateAudioCode && window != kDataCode && !isVideoCode(window))
        return false;
    m_lastHeader = window;
    return true;
}

bool CNewStream::IsHeaderWord(uint32_t window)
{
    return window == kPrivateAudioCode || window == kDataCode || isVideoCode(window) || window == 0xFFFFFFFFu;
}

bool CNewStream::isFullForm(uint32_t code) const
{
    const bool fbfd = code == 0x1FB || code == 0x1FD;
    return m_variant == 192 ? !fbfd : fbfd;
}

void CNewStream::takeKeyFrameDate(SP_FRAME_INFO* info) const
{
    setFrameCalendar(*info, frameCalendar(m_keyFrameInfo));
}

bool CNewStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (isVideoCode(m_lastHeader))
        return buildVideo(data, pos, info);
    if (m_lastHeader == kDataCode)
        return buildData(data, pos, info);
    if (!buildAudio(data, pos, kPrivateAudioShortHeader, info))
        return false;
    info->streamtype = 4;
    takeKeyFrameDate(info);
    return true;
}

bool CNewStream::buildVideo(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    const bool full = isFullForm(m_lastHeader);
    const int header = full ? (m_variant == 193 ? 20 : 16) : (m_variant == 193 ? 12 : 8);
    const uint8_t* h = data->getPointer(pos, header);
    if (!h)
        return false;
    const uint32_t length = readLE24(h + (full ? 12 : 4));
    const FrameState state = frameState(data, pos, header, length);
    if (state == kIncomplete)
        return false;
    info->frametype = 1;
    info->streamtype = 4;
    if (full) {
        info->framesubtype = 0;
        info->mediaflag = h[4] & 0x0F;
        info->rate = h[5] & 0x1F;
        info->deinterlace = h[5] >> 5;
        info->width = h[6] * 8;
        info->height = h[7] * 8;
        if (info->deinterlace == 0 && !isInterlacedSize(info->width, info->height))
            info->deinterlace = 2;
        setFrameCalendar(*info, unpackDateTime(readLE32(h + 8)));
        const bool h264 = m_lastHeader == 0x1FC || m_lastHeader == 0x1FD;
        info->encodetype = h264 ? 4 : 1;
        if (h264 && info->mediaflag == 2)
            info->deinterlace = 1;
        // The 16-byte header's writers got the year wrong in two ways.
        if (header == 16) {
            if (info->year > 2049)
                info->year -= 42;
            if (info->year > 2019)
                info->year -= 16;
        }
    } else {
        info->framesubtype = 1;
        takeKeyFrameDate(info);
    }
    if (state == kSearchEnd) {
        info->valid = 2;
    } else {
        uint8_t* frame = data->getPointer(pos, header + int(length));
        if (!frame)
            return false;
        info->frameptr = frame;
        info->bodyptr = frame + header;
        info->framedatalen = header + int(length);
        info->framebodylen = int(length);
    }
    fillFrameInfo(info);
    return true;
}

bool CNewStream::buildData(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    if (data->size() - pos < kMinDataFrame)
        return false;
    // The frame runs to the next header word.
    if (!FindFrameEnd(data, pos, info))
        return false;
    const int length = info->framedatalen;
    uint8_t* frame = data->getPointer(pos, length);
    if (!frame)
        return false;
    int header = dataHeaderLength(frame[4]);
    if (header > length)
        header = length;
    info->frametype = 3;
    info->streamtype = 4;
    info->frameptr = frame;
    info->bodyptr = frame + header;
    info->framebodylen = length - header;
    return true;
}

void CNewStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!m_frameCallBack)
        return;
    if (info->frametype == 1) {
        if (info->width == 0 || info->height == 0)
            return;
        info->frameseq = nextCounterValue();
    } else if (info->frametype == 2) {
        info->frameseq = nextCounterValue2();
    } else {
        info->frameseq = nextCounterValue3();
    }
    m_frameCallBack->OnFrame(info, nullptr);
}

} // namespace StreamParser
} // namespace Zolva
