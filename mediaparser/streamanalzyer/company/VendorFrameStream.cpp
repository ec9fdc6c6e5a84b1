#include "mediaparser/streamanalzyer/company/VendorFrameStream.h"

#include <new>

#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

CVendorFrameStream::CVendorFrameStream(int streamType, bool defaultRate)
    : m_streamType(streamType), m_defaultRate(defaultRate)
{
}

CVendorFrameStream::~CVendorFrameStream() = default;

int CVendorFrameStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    static const uint8_t kNoBytes = 0;
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(&kNoBytes, 0) != kSPOk)
        return kSPOk;
    m_atEnd = true;
    const int r = ParseData(data, sink);
    m_atEnd = false;
    return r;
}

void CVendorFrameStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* next = data->getPointer(pos + info->framedatalen, 4);
    if (next && !IsHeaderWord(readBE32(next)))
        invalidate(info);
}

int64_t CVendorFrameStream::frameLength(int64_t length, int headerSize) const
{
    if (length < headerSize || length > m_maxPendingFrame)
        return -1;
    return length;
}

uint8_t* CVendorFrameStream::completeFrame(CLogicData* data, int pos, int64_t length, int behind) const
{
    const int64_t needed = int64_t(pos) + length + (m_atEnd ? 0 : behind);
    if (length < 0 || needed > data->size())
        return nullptr;
    return data->getPointer(pos, int(length));
}

int CVendorFrameStream::placeFrame(CLogicData* data, int pos, int64_t length, int headerSize, bool acceptable,
                                   SP_FRAME_INFO* info, int invalidLength, int behind)
{
    length = frameLength(length, headerSize);
    if (!acceptable || length < 0) {
        invalidate(info, invalidLength);
        return 0;
    }
    uint8_t* f = completeFrame(data, pos, length, behind);
    if (!f)
        return -1;
    info->frameptr = f;
    info->framedatalen = int32_t(length);
    info->bodyptr = f + headerSize;
    info->framebodylen = int32_t(length - headerSize);
    return 1;
}

bool CVendorFrameStream::placeUntil(CLogicData* data, int pos, int end, int headerSize, SP_FRAME_INFO* info)
{
    if (end < 0) {
        if (!m_atEnd)
            return false;
        end = data->size();
    }
    uint8_t* f = end - pos >= headerSize ? data->getPointer(pos, end - pos) : nullptr;
    if (!f)
        return false;
    info->frameptr = f;
    info->framedatalen = end - pos;
    info->bodyptr = f + headerSize;
    info->framebodylen = end - pos - headerSize;
    return true;
}

void CVendorFrameStream::numberVideo(SP_FRAME_INFO* info)
{
    info->frametype = 1;
    info->frameseq = nextCounterValue();
    describeVideo(info->bodyptr, info->framebodylen, info);
}

void CVendorFrameStream::invalidate(SP_FRAME_INFO* info, int32_t length)
{
    info->frameptr = nullptr;
    info->bodyptr = nullptr;
    info->framebodylen = 0;
    info->framedatalen = length;
    info->valid = 2;
}

void CVendorFrameStream::useH264()
{
    m_es.reset(new (std::nothrow) CH264ESParser());
    m_esType = m_es ? kVendorH264 : 0;
}

void CVendorFrameStream::useMPEG4()
{
    m_es.reset(new (std::nothrow) CMPEG4ESParser());
    m_esType = m_es ? kVendorMPEG4 : 0;
}

void CVendorFrameStream::describeVideo(const uint8_t* body, int length, SP_FRAME_INFO* info)
{
    if (!m_es) {
        const int kind = classifyElementaryStream(body, length);
        if (kind == kESMPEG4)
            useMPEG4();
        else if (kind == kESH264)
            useH264();
    }
    info->encodetype = m_esType;
    parseVideo(body, length, info);
}

void CVendorFrameStream::parseVideo(const uint8_t* body, int length, SP_FRAME_INFO* info)
{
    if (!m_es || !body || length <= 0)
        return;
    m_es->ParseFrame(body, length, *info);
    // The MPEG-4 parser reads only the stream headers; the VOP tells the kind.
    if (m_es->GetEncodeType() == kEncodeMPEG4) {
        const int sub = m_es->GetFrameType(body, length);
        if (sub >= 0)
            info->framesubtype = sub;
    }
}

void CVendorFrameStream::rememberOrFill(SP_FRAME_INFO* info)
{
    fillFrameInfo(info, m_defaultRate);
}

void CVendorFrameStream::finishVideo(SP_FRAME_INFO* info)
{
    rememberOrFill(info);
    info->deinterlace = 2;
}

int CVendorFrameStream::searchEndWord(CLogicData* data, int pos, int from, int* kind)
{
    const int total = data->size();
    const int start = ResumeSearch(data, pos, from);
    uint32_t window = 0xFFFFFFFFu;
    for (int j = start; j < total; ++j) {
        window = (window << 8) | data->byteAt(j);
        if (j - 3 < start)
            continue;
        const int k = endWord(window);
        if (k != 0) {
            SearchEnded();
            *kind = k;
            return j - 3;
        }
    }
    SearchStopped(data, pos);
    return -1;
}

} // namespace StreamParser
} // namespace Zolva
