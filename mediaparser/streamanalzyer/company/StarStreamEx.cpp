#include "mediaparser/streamanalzyer/company/StarStreamEx.h"

#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

CStarStreamEx::CStarStreamEx() = default;

CStarStreamEx::~CStarStreamEx() = default;

bool CStarStreamEx::isHead(CLogicData* d, int pos) const
{
    if (d->byteAt(pos) != 0xFF || d->byteAt(pos + 1) != 0xFF || d->byteAt(pos + 2) != 0xFF ||
        d->byteAt(pos + 3) != 0xFF)
        return false;
    const uint8_t kind = d->byteAt(pos + 4);
    return kind == 1 || kind == 3;
}

int CStarStreamEx::ParseN264(const uint8_t* d, int n, SPGrowBuffer* out)
{
    if (!d || !out)
        return -1;
    for (int i = 0; i < n - 5;) {
        const bool unit = d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1;
        const int type = d[i + 4] & 0x1F;
        if (!unit || (type != 1 && type != 5 && type != 7 && type != 8)) {
            ++i;
            continue;
        }
        // The length lies in front of the start code: a unit that starts
        // less than four bytes into the data has none.
        int32_t a = i >= 4 ? int32_t(readLE32(d + i - 4)) : 0;
        if (a > n - i) {
            SP_LOG(3, "nalSize(%d) is more than the frame size(%d)!\n", a, n - i);
            a = n - i;
        }
        if (a <= 0) {
            // A negative length would copy nothing sensible and move back.
            SP_LOG(2, "nalSize is 0, it's impossible!\n");
            ++i;
            continue;
        }
        if (out->append(d + i, a, false) != kSPOk)
            return 0;
        i += a;
    }
    return 0;
}

bool CStarStreamEx::BuildFrame(CLogicData* d, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    m_converted.reset();
    const int length = info->framedatalen;
    uint8_t* view = length > kHeadSize ? d->getPointer(pos, length) : nullptr;
    if (!view)
        return false;
    info->frameptr = view;
    info->bodyptr = view + kHeadSize;
    info->framebodylen = length - kHeadSize;
    info->frametype = 1;
    info->encodetype = kEncodeH264;
    info->streamtype = 152;
    uint8_t* copy = nullptr;
    if (ParseN264(info->bodyptr, info->framebodylen, &m_converted) == 0)
        copy = m_copies.pushCopy(m_converted.data(), m_converted.size());
    if (!copy) {
        // No unit was taken over (or no memory): nothing holds a slice.
        info->bodyptr = nullptr;
        info->framebodylen = 0;
        return false;
    }
    info->frameptr = info->bodyptr = copy;
    info->framedatalen = info->framebodylen = m_converted.size();
    if (!m_h264)
        m_h264.reset(new (std::nothrow) CH264ESParser());
    if (!m_h264)
        return true;
    if (!m_h264->HasPicture(info->bodyptr, info->framebodylen)) {
        info->bodyptr = nullptr;
        info->framebodylen = 0;
        return false;
    }
    m_h264->ParseFrame(info->bodyptr, info->framebodylen, *info);
    info->deinterlace = 2;
    info->frameseq = nextCounterValue();
    fillFrameInfo(info);
    return true;
}

void CStarStreamEx::deliverFrameAt(CLogicData* d, int pos, int length)
{
    SP_FRAME_INFO info{};
    info.framedatalen = length;
    BuildFrame(d, pos, &info, nullptr);
    d->markFrame(pos, pos);
    if (info.bodyptr && m_frameCallBack)
        m_frameCallBack->OnFrame(&info, nullptr);
}

int CStarStreamEx::ParseData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    m_copies.clear();
    const int size = d->size();
    int frameStart = 0;
    bool started = false;
    int i = 0;
    // The kept bytes begin at the frame left open by the last call: its
    // head is known and the bytes searched then need no second look.
    if (m_openFrame == d->baseOffset() && m_clears == d->clearCount() && isHead(d, 0)) {
        started = true;
        const int64_t resume = m_searchedTo - d->baseOffset();
        i = resume > 1 && resume < size ? int(resume) : 1;
    }
    while (i < size - kHeadSize) {
        if (d->byteAt(i + 2) != 0xFF) {
            i += 3; // no head can begin at i, i + 1 or i + 2
            continue;
        }
        if (!isHead(d, i)) {
            ++i;
            continue;
        }
        if (started && i > frameStart) {
            if (!d->getPointer(frameStart, i - frameStart))
                break; // no memory for a view: the frame stays for later
            deliverFrameAt(d, frameStart, i - frameStart);
        }
        started = true;
        frameStart = i;
        ++i;
    }
    m_clears = d->clearCount();
    if (!started) {
        // No head yet: only bytes a head could still begin in are kept.
        m_openFrame = -1;
        const int keep = size > kHeadSize ? size - kHeadSize : 0;
        return d->consume(keep);
    }
    if (size - frameStart > m_maxPendingFrame) {
        // A frame that never ends is given up; the search goes on.
        m_openFrame = -1;
        return d->consume(size - kHeadSize);
    }
    m_openFrame = d->baseOffset() + frameStart;
    m_searchedTo = d->baseOffset() + (i > frameStart ? i : frameStart + 1);
    return d->consume(frameStart);
}

int CStarStreamEx::FlushData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    // The last frame ends with the data.
    static const uint8_t none = 0;
    if (d->setInput(&none, 0) != kSPOk)
        return kSPOk;
    m_frameCallBack = sink;
    m_copies.clear();
    const int size = d->size();
    if (size > kHeadSize && isHead(d, 0))
        deliverFrameAt(d, 0, size);
    m_openFrame = -1;
    return d->consume(size);
}

} // namespace StreamParser
} // namespace Zolva
