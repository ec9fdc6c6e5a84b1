#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {
const uint8_t kNoBytes[1] = {0};
constexpr uint32_t kPictureStart = 0x100;
}

CRawMPEG2Stream::CRawMPEG2Stream() = default;
CRawMPEG2Stream::~CRawMPEG2Stream() = default;

int CRawMPEG2Stream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    // A cleared window (the analyzer's reset, a new stream) takes the
    // positions kept with it.
    m_scan.follow(*data);
    const int size = data->size();
    BeginParse();
    // Byte j completes the word that begins at j - 3. Only that word is
    // new with each byte, so a start code across two inputs is found once.
    uint32_t word = m_scan.word;
    int j = m_scan.next;
    for (; j < size; ++j) {
        // A frame is looked at once enough bytes lie behind its start; at
        // the end of the data, whatever is there.
        if (m_scan.inFrame && size - m_scan.frameStart < kMinFrame && !m_flushing)
            break;
        const uint32_t w = word << 8 | data->byteAt(j);
        const int at = j - 3;
        if (m_scan.inFrame && at - m_scan.frameStart > m_maxPendingFrame) {
            // A frame that never ends is given up; the scan goes on from
            // here, and the next header starts a frame.
            SP_LOG(2, "pending frame exceeds %d bytes, dropped\n", m_maxPendingFrame);
            m_scan.inFrame = false;
        }
        if (!m_scan.inFrame) {
            if (isSync(w)) {
                m_scan.inFrame = true;
                m_scan.picture = w == kPictureStart;
                m_scan.frameStart = at;
            }
        } else if (!m_scan.picture) {
            m_scan.picture = w == kPictureStart;
        } else if (isSync(w)) {
            if (!deliver(data, at))
                break;
            m_scan.picture = w == kPictureStart;
            m_scan.frameStart = at;
        }
        word = w;
    }
    m_scan.next = j;
    m_scan.word = word;
    EndParse();
    if (m_flushing && j == size && m_scan.inFrame && m_scan.picture && deliver(data, size)) {
        // The end of the data ended the last frame.
        m_scan.startOver();
        return data->consume(size);
    }

    // Kept: the pending frame, or the bytes the next header may begin with.
    return m_scan.dropBehind(*data);
}

bool CRawMPEG2Stream::deliver(CLogicData* data, int end)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    info.framedatalen = end - m_scan.frameStart;
    if (!BuildFrame(data, m_scan.frameStart, &info, &ex))
        return false;
    // A picture start code right behind another start code is no frame of
    // its own: it is passed over and the frame starts at that start code.
    if (info.framedatalen < 4)
        return true;
    data->markFrame(m_scan.frameStart, m_scan.frameStart);
    DeliverFrame(&info, &ex);
    return true;
}

int CRawMPEG2Stream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    // The end of the data ends the last frame, however short it is.
    m_flushing = true;
    ParseData(data, sink);
    m_flushing = false;
    return kSPOk;
}

bool CRawMPEG2Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const int length = info->framedatalen;
    info->frametype = 1;
    info->framesubtype = 0;
    info->encodetype = 9;
    info->framedatalen = length;
    info->frameseq = nextCounterValue();
    info->framebodylen = length;
    info->deinterlace = 2;
    info->streamtype = 25;
    uint8_t* p = data->getPointer(pos, length);
    if (!p)
        return false;
    info->frameptr = p;
    info->bodyptr = p;
    if (m_parser.ParseFrame(p, length, *info) != 0)
        info->valid = 9;
    fillFrameInfo(info);
    return true;
}

} // namespace StreamParser
} // namespace Zolva
