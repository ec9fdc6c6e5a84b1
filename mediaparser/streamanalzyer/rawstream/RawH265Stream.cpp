#include "mediaparser/streamanalzyer/rawstream/RawH265Stream.h"

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {
const uint8_t kNoBytes[1] = {0};
}

CRawH265Stream::CRawH265Stream() = default;
CRawH265Stream::~CRawH265Stream() = default;

int CRawH265Stream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    return scan(data, sink, false);
}

int CRawH265Stream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    scan(data, sink, true);
    return kSPOk;
}

int CRawH265Stream::scan(CLogicData* data, IFrameCallBack* sink, bool final)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    BeginParse();
    const int size = data->size();
    int frameStart = 0;
    bool started = false;
    bool havePicture = false;
    uint32_t word = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        word = word << 8 | data->byteAt(i);
        if (!IsFrameHeader(word))
            continue;
        if (!started) {
            frameStart = i - 3;
            started = true;
        }
        const int header = word == 1 ? i + 1 : i;
        const int type = (data->byteAt(header) >> 1) & 0x3F;
        const int s = i - 3;
        if (CH265ESParser::isSliceType(type)) {
            if (havePicture && data->byteAt(header + 2) >= 0x80) {
                deliver(data, frameStart, s);
                frameStart = s;
            }
            havePicture = true;
        } else if (type >= 32 && type <= 34 && havePicture) {
            deliver(data, frameStart, s);
            frameStart = s;
            havePicture = false;
        }
        word = 0xFFFFFFFFu;
    }
    EndParse();
    if (final && started && havePicture && size > frameStart) {
        deliver(data, frameStart, size);
        frameStart = size;
    }
    if (!started) {
        // No start code yet: only the bytes that may begin one are kept.
        frameStart = size > 3 ? size - 3 : 0;
    } else if (size - frameStart > kMaxPendingFrame) {
        SP_LOG(2, "pending frame exceeds %d bytes, dropped\n", kMaxPendingFrame);
        frameStart = size - 3;
    }
    return data->consume(frameStart);
}

void CRawH265Stream::deliver(CLogicData* data, int start, int end)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    info.framedatalen = end - start;
    if (!BuildFrame(data, start, &info, &ex))
        return;
    data->markFrame(start, start);
    DeliverFrame(&info, nullptr);
}

bool CRawH265Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    info->frametype = 1;
    info->encodetype = 12;
    info->deinterlace = 2;
    info->streamtype = 23;
    info->frameseq = m_helper.nextCounterValue();
    info->framebodylen = info->framedatalen;
    uint8_t* p = data->getPointer(pos, info->framedatalen);
    if (!p)
        return false;
    info->frameptr = p;
    info->bodyptr = p;
    m_parser.ParseFrame(p, info->framedatalen, *info);
    m_helper.fillFrameInfo(info);
    return true;
}

} // namespace StreamParser
} // namespace Zolva
