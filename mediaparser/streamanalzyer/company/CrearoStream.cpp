#include "mediaparser/streamanalzyer/company/CrearoStream.h"

#include <new>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kHead = 0x23232323u; // "####"
constexpr uint32_t kTail = 0x40404040u;

} // namespace

CCrearoStream::CCrearoStream() { m_innerData.init(); }

CCrearoStream::~CCrearoStream() = default;

bool CCrearoStream::IsFrameHeader(uint32_t window)
{
    if (window != kHead)
        return false;
    m_lastHeader = window;
    return true;
}

CCrearoStream::Frame CCrearoStream::describe(CLogicData* d, int pos, SP_FRAME_INFO* info)
{
    if (m_lastHeader != kHead)
        return Frame::Invalid;
    const uint8_t* head = d->getPointer(pos, kHeadSize);
    if (!head)
        return Frame::Incomplete;
    const uint32_t f = readBE32(head + 4);
    // Shorter than head and tail, or longer than a frame may be: no frame
    // (a negative body must never reach the inner reader).
    if (f < uint32_t(kHeadSize + kTailSize) || f > uint32_t(m_maxPendingFrame))
        return Frame::Invalid;
    const int64_t behind = int64_t(d->size()) - pos - f;
    // Taken once the next frame's head could be there as well, or at the
    // end of the data once the frame itself is.
    if (behind < (m_atEnd ? 0 : kHeadSize))
        return Frame::Incomplete;
    uint8_t* frame = d->getPointer(pos, int(f));
    if (!frame)
        return Frame::Incomplete;
    info->streamtype = 154;
    info->frameptr = frame;
    info->framedatalen = int(f);
    info->bodyptr = frame + kHeadSize;
    info->framebodylen = int(f) - kHeadSize - kTailSize;
    return readBE32(frame + f - kTailSize) == kTail ? Frame::Whole : Frame::TailMissing;
}

bool CCrearoStream::findCrearoFrameEnd(CLogicData* d, int pos, SP_FRAME_INFO* info)
{
    uint32_t window = 0xFFFFFFFFu;
    const int size = d->size();
    // Words wholly behind the head's marker; an open frame that grows piece
    // by piece is searched once, not again from its head with every piece.
    const int from = ResumeSearch(d, pos, pos + 4);
    for (int j = from; j < size; ++j) {
        window = (window << 8) | d->byteAt(j);
        if (j - 3 < from)
            continue;
        if (window == kTail) {
            SearchEnded();
            info->framedatalen = j - pos + 1;
            info->framebodylen = info->framedatalen - kHeadSize - kTailSize;
            return true;
        }
        if (window == kHead) {
            SearchEnded();
            info->framedatalen = j - pos - 3;
            info->framebodylen = info->framedatalen - kHeadSize;
            return true;
        }
    }
    SearchStopped(d, pos);
    return false;
}

bool CCrearoStream::BuildFrame(CLogicData* d, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    return describe(d, pos, info) == Frame::Whole;
}

int CCrearoStream::parse(CLogicData* d, IFrameCallBack* sink, bool atEnd)
{
    if (!d || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    m_copies.clear();
    m_atEnd = atEnd;
    const int size = d->size();
    uint32_t window = 0xFFFFFFFFu;
    int lastScanned = 0;
    int scanStart = 0;
    for (int i = 0; i < size; ++i) {
        window = (window << 8) | d->byteAt(i);
        const int start = i - 3;
        if (start < scanStart || !IsFrameHeader(window)) {
            lastScanned = i;
            continue;
        }
        SP_FRAME_INFO info{};
        const Frame kind = describe(d, start, &info);
        if (kind == Frame::Invalid) {
            lastScanned = i;
            continue;
        }
        if (kind == Frame::Incomplete)
            return d->consume(start);
        if (kind == Frame::TailMissing) {
            if (!findCrearoFrameEnd(d, start, &info)) {
                if (size - start > m_maxPendingFrame) {
                    lastScanned = i; // never ends: go on behind the head
                    continue;
                }
                return d->consume(start);
            }
            uint8_t* frame = d->getPointer(start, info.framedatalen);
            if (!frame || info.framebodylen < 0) {
                lastScanned = i;
                continue;
            }
            info.frameptr = frame;
            info.bodyptr = frame + kHeadSize;
        }
        i = start + info.framedatalen - 1;
        lastScanned = i;
        scanStart = i + 1;
        d->markFrame(start + kHeadSize, start);
        DeliverFrame(&info, nullptr);
        window = 0xFFFFFFFFu;
    }
    int keep = lastScanned - 3;
    if (keep < scanStart)
        keep = scanStart;
    if (atEnd)
        keep = size;
    return d->consume(keep);
}

int CCrearoStream::ParseData(CLogicData* d, IFrameCallBack* sink) { return parse(d, sink, false); }

int CCrearoStream::FlushData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    // The last frame has nothing behind it; then the inner reader's last
    // picture ends with the data.
    static const uint8_t none = 0;
    if (d->setInput(&none, 0) == kSPOk)
        parse(d, sink, true);
    m_copies.clear();
    m_frameCallBack = sink;
    if (m_inner)
        m_inner->FlushData(&m_innerData, this);
    return kSPOk;
}

void CCrearoStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info->bodyptr || info->framebodylen <= 0)
        return;
    if (!m_inner)
        m_inner.reset(new (std::nothrow) CRawH264Stream());
    if (!m_inner || m_innerData.setInput(info->bodyptr, info->framebodylen) != kSPOk)
        return;
    m_inner->ParseData(&m_innerData, this);
}

int CCrearoStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info || !info->bodyptr || info->framebodylen <= 0)
        return 0;
    uint8_t* copy = m_copies.pushCopy(info->bodyptr, info->framebodylen);
    if (!copy)
        return 0;
    SP_FRAME_INFO out = *info;
    out.frameptr = out.bodyptr = copy;
    out.framedatalen = out.framebodylen;
    out.streamtype = 154;
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(&out, nullptr);
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
