#include "mediaparser/streamanalzyer/company/DongYangStream.h"

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

// The units the end of the data brings: a head of length 4 and a unit of a
// 3-byte start code and a slice header byte. It moves the last real units
// out of the bytes the scan leaves for later; it is never read itself.
const uint8_t kEndUnit[8] = {0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x41};

} // namespace

void CDongYangStream::deliverPicture()
{
    const int length = m_picture.size();
    uint8_t* copy = m_copies.pushCopy(m_picture.data(), length);
    m_picture.reset();
    if (!copy) {
        SP_LOG(2, "CLinkedBuffer.InsertBuffer failed!\n");
        return;
    }
    SP_FRAME_INFO info{};
    info.frametype = 1;
    info.encodetype = kEncodeH264;
    info.streamtype = 153;
    info.frameptr = info.bodyptr = copy;
    info.framedatalen = info.framebodylen = length;
    m_h264.ParseFrame(copy, length, info);
    info.deinterlace = 2;
    info.frameseq = m_counter.nextCounterValue();
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(&info, nullptr);
}

int CDongYangStream::ParseData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    const int size = d->size();
    if (m_resume >= size && size > 0) {
        SP_LOG(2, "[CDongYangStream] m_nCurParseIndex >= logicDataSize ! It's impossible!\n");
        m_resume = 0;
        d->consume(size - 1);
        return kSPOk;
    }
    m_copies.clear();
    m_frameCallBack = sink;
    int i = m_resume;
    int incompleteHead = -1;
    while (i + 8 < size) {
        const uint8_t b2 = d->byteAt(i + 2);
        if (b2 > 1) {
            i += 3;
            continue;
        }
        if (d->byteAt(i) > 1) {
            ++i;
            continue;
        }
        if (d->byteAt(i) != 0 || d->byteAt(i + 1) != 0 || b2 != 1) {
            ++i;
            continue;
        }
        if (d->byteAt(i + 4) == 0 && d->byteAt(i + 5) == 0 && d->byteAt(i + 6) == 0) {
            ++i;
            continue;
        }
        int unitStart = i;
        int codeLength = 3;
        if (i >= 2 && d->byteAt(i - 2) == 0) {
            unitStart = i - 1;
            codeLength = 4;
        }
        const int head = unitStart - kHeadSize;
        if (head < 0) {
            SP_LOG(2, "Header is not enough! MAYBE lost data or it's not DONGYANG stream!\n");
            i += 3;
            continue;
        }
        const int length = d->byteAt(head) | d->byteAt(head + 1) << 8;
        if (length <= codeLength) {
            // Not even the unit's header byte: no unit (and a scan that
            // would otherwise stand still).
            i += 3;
            continue;
        }
        if (unitStart + length > size) {
            incompleteHead = head;
            break;
        }
        const uint8_t* unit = d->getPointer(unitStart, length);
        if (!unit) {
            i += 3;
            continue;
        }
        if (m_picture.size() > 0 && m_h264.HasPicture(m_picture.data(), m_picture.size()) &&
            m_h264.IsFrameStart(unit, length)) {
            deliverPicture();
            i = unitStart + length;
        } else {
            i += 3;
        }
        // A picture that never ends is given up rather than grown without
        // end.
        if (int64_t(m_picture.size()) + length > m_maxPendingFrame)
            m_picture.reset();
        m_picture.append(unit, length, false);
    }
    // Kept: an incomplete unit from its head, else the bytes a unit head
    // could still begin in (a head lies at most five bytes before the start
    // code the scan has not reached).
    int keep = incompleteHead >= 0 ? incompleteHead : (i - 5 > 0 ? i - 5 : 0);
    if (keep > size)
        keep = size;
    m_resume = i - keep;
    d->consume(keep);
    return kSPOk;
}

int CDongYangStream::FlushData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    if (d->setInput(kEndUnit, int(sizeof kEndUnit)) == kSPOk)
        ParseData(d, sink);
    // The picture being gathered ends with the data.
    m_copies.clear();
    m_frameCallBack = sink;
    if (m_picture.size() > 0 && m_h264.HasPicture(m_picture.data(), m_picture.size()))
        deliverPicture();
    m_picture.reset();
    m_resume = 0;
    static const uint8_t none = 0;
    if (d->setInput(&none, 0) == kSPOk)
        d->consume(d->size());
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
