#include "mediaparser/streamanalzyer/rawstream/RawH265Stream.h"

#include <algorithm>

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
    // A cleared window (the analyzer's reset, a new stream) takes the
    // positions kept with it.
    m_scan.follow(*data);
    BeginParse();
    const int size = data->size();
    uint32_t word = m_scan.word;
    int i = m_scan.next;
    for (; i < size; ++i) {
        // A start code is judged by the unit header and the slice's first
        // byte, up to three bytes behind the one that completes it: the scan
        // waits for them, so it never judges one twice. At the end of the
        // data, missing bytes read as 0.
        if (i + 3 >= size && !final)
            break;
        if (m_scan.inFrame && i - 3 - m_scan.frameStart > m_maxPendingFrame) {
            // A frame that never ends is given up, and with it the rest of
            // its picture: the next frame starts where a frame can start.
            SP_LOG(2, "pending frame exceeds %d bytes, dropped\n", m_maxPendingFrame);
            m_scan.inFrame = false;
            m_scan.picture = false;
            m_scan.dropped = true;
        }
        word = word << 8 | data->byteAt(i);
        if (!IsFrameHeader(word))
            continue;
        const int s = i - 3;
        const int header = word == 1 ? i + 1 : i;
        const int type = (data->byteAt(header) >> 1) & 0x3F;
        const bool firstSlice = CH265ESParser::isSliceType(type) && data->byteAt(header + 2) >= 0x80;
        if (m_scan.dropped) {
            // Further slice segments of the given-up picture, and the units
            // between them, are no frame: a picture's first slice segment or
            // parameter sets begin the next.
            if (!firstSlice && !(type >= 32 && type <= 34)) {
                word = 0xFFFFFFFFu;
                continue;
            }
            m_scan.dropped = false;
        }
        if (!m_scan.inFrame) {
            m_scan.frameStart = s;
            m_scan.inFrame = true;
        }
        if (CH265ESParser::isSliceType(type)) {
            if (m_scan.picture && firstSlice) {
                deliver(data, m_scan.frameStart, s);
                m_scan.frameStart = s;
            }
            m_scan.picture = true;
        } else if (type >= 32 && type <= 34 && m_scan.picture) {
            deliver(data, m_scan.frameStart, s);
            m_scan.frameStart = s;
            m_scan.picture = false;
        }
        word = 0xFFFFFFFFu;
    }
    m_scan.next = i;
    m_scan.word = word;
    EndParse();
    if (final) {
        int keep = m_scan.inFrame ? m_scan.frameStart : std::max(m_scan.next - 3, 0);
        if (m_scan.inFrame && m_scan.picture && size > m_scan.frameStart) {
            deliver(data, m_scan.frameStart, size);
            keep = size;
        }
        // What the end of the data decided with bytes that were not there
        // is not kept: data that follows is scanned again from the frame
        // start.
        m_scan.startOver();
        return data->consume(keep);
    }
    // Kept: the pending frame, or the bytes the next start code may begin
    // with.
    return m_scan.dropBehind(*data);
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
