#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"

#include <algorithm>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {
// A unit of this type neither starts nor ends anything: it stays inside the
// unit before it. End of sequence, end of stream, filler data, SPS extension
// and auxiliary slices belong to the access unit they follow; as units of
// their own they would hide the end of a picture, and filler behind every
// picture (constant bit rate) would merge the whole stream into one frame.
bool isTransparentType(int t)
{
    return t == 0 || t >= 10;
}

const uint8_t kNoBytes[1] = {0};
} // namespace

CRawH264Stream::CRawH264Stream() = default;
CRawH264Stream::~CRawH264Stream() = default;

void CRawH264Stream::startOver()
{
    m_started = false;
    m_accStructure = 0;
    m_frameStart = m_nalStart = m_nalEnd = 0;
    m_newPicture = m_frameNumChanged = false;
    m_sliceTypes.clear();
}

int CRawH264Stream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    const int size = data->size();
    m_frameCallBack = sink;
    if (data->clearCount() != m_clears) {
        // The window was cleared (the analyzer's reset): the positions kept
        // refer to bytes that are gone, so the scan starts over.
        startOver();
        m_nCurParseIndex = 0;
        m_clears = data->clearCount();
    }
    if (size == 0)
        return kSPOk;
    if (m_nCurParseIndex >= size) {
        SP_LOG(2, "m_nCurParseIndex >= logicDataSize ! It's impossible!\n");
        m_nCurParseIndex = 0;
        data->consume(size - 1);
        return kSPOk;
    }
    BeginParse();
    int pos = m_nCurParseIndex;
    // Units begin at 00 00 01, or at 00 00 00 01 (the leading zero counted);
    // a start code is examined once six bytes follow its position.
    while (pos + 6 < size) {
        const int code = data->findStartCode(pos, size - 3);
        if (code < 0) {
            // Nothing before the last six bytes: they are looked at again
            // with the next piece.
            pos = std::max(pos, size - 6);
            break;
        }
        const bool fourBytes = code > pos && data->byteAt(code - 1) == 0;
        const int at = fourBytes ? code - 1 : code;
        if (at + 6 >= size) {
            pos = at;
            break;
        }
        const int L = fourBytes ? 4 : 3;
        const int type = data->byteAt(at + L) & 0x1F;
        const int first = data->byteAt(at + L + 1);
        pos = at + L;
        if (isTransparentType(type))
            continue;
        if (!m_started) {
            if (type == 7 || type == 5) {
                m_started = true;
                m_frameStart = m_nalStart = at;
                m_prevType = uint8_t(type);
            }
            continue;
        }
        unitBoundary(data, at, type, first);
    }
    EndParse();
    if (!m_started) {
        // Nothing before the first SPS or IDR slice is ever delivered.
        m_frameStart = pos;
    } else if (pos - m_frameStart > kMaxPendingFrame) {
        // A picture that never ends: give it up and wait for the next start.
        SP_LOG(2, "pending frame exceeds %d bytes, dropped\n", kMaxPendingFrame);
        startOver();
        m_frameStart = pos;
    }
    data->consume(m_frameStart);
    m_nCurParseIndex = pos - m_frameStart;
    m_nalStart -= m_frameStart;
    if (m_nalStart < 0)
        m_nalStart = 0;
    m_frameStart = 0;
    return kSPOk;
}

void CRawH264Stream::unitBoundary(CLogicData* data, int pos, int type, int first)
{
    m_nalEnd = pos;
    const int prev = m_prevType;
    m_prevType = uint8_t(type);
    if (prev == 7) {
        if (const uint8_t* sps = data->getPointer(m_nalStart, m_nalEnd - m_nalStart)) {
            H264SpsInfo info;
            m_parser.ParseSPS(sps, m_nalEnd - m_nalStart, info);
            m_width = info.width;
            m_height = info.height;
            m_rate = info.rate;
        } else {
            SP_LOG(2, "pSPS is NULL, Something is wrong!\n");
        }
        m_nalStart = pos;
        return;
    }
    if (prev != 1 && prev != 5) {
        m_nalStart = pos;
        return;
    }
    if (const uint8_t* slice = data->getPointer(m_nalStart, m_nalEnd - m_nalStart)) {
        H264SliceInfo s;
        m_parser.ParseSlice(slice, m_nalEnd - m_nalStart, s);
        m_sliceTypes.push_back(s.sliceType);
        m_newPicture = m_accStructure == s.structure ||
                       (s.structure == 3 && m_accStructure != 3 && m_accStructure != 0);
        m_frameNumChanged = m_accStructure != 0 && m_lastFrameNum != s.frameNum;
        m_curStructure = s.structure;
        m_lastFrameNum = s.frameNum;
    } else {
        SP_LOG(2, "pSlice is NULL, Something is wrong!\n");
    }

    // Does the unit that begins here end the pending picture?
    if (type == 7 || type == 8 || type == 6 || type == 9) {
        deliver(data, m_frameStart, m_nalEnd, 0);
        m_accStructure = 0;
        m_frameStart = m_nalStart = m_nalEnd;
        m_newPicture = m_frameNumChanged = false;
    } else if ((type == 1 || type == 5) && first >= 0x80) {
        if ((m_accStructure | m_curStructure) == 3 && !m_frameNumChanged) {
            deliver(data, m_frameStart, m_nalEnd, 0);
            m_accStructure = 0;
            m_frameStart = m_nalStart = m_nalEnd;
            m_newPicture = m_frameNumChanged = false;
        } else if (m_accStructure != 0 && (m_newPicture || m_frameNumChanged) && m_nalStart > m_frameStart) {
            // An unpaired field: the slice just parsed opens the next picture.
            if (m_curStructure == 3 && !m_sliceTypes.empty()) {
                // That picture is a whole frame and ends here too. Counted as
                // pending, it would make every later frame look unpaired.
                const int32_t last = m_sliceTypes.back();
                m_sliceTypes.pop_back();
                deliver(data, m_frameStart, m_nalStart, 11);
                m_sliceTypes.push_back(last);
                deliver(data, m_nalStart, m_nalEnd, 0);
                m_accStructure = 0;
                m_frameStart = m_nalStart = m_nalEnd;
            } else {
                deliver(data, m_frameStart, m_nalStart, 11);
                m_accStructure = m_curStructure;
                m_frameStart = m_nalStart;
                m_nalStart = m_nalEnd;
            }
            m_newPicture = m_frameNumChanged = false;
        } else {
            m_accStructure |= m_curStructure;
            m_nalStart = m_nalEnd;
        }
    } else {
        m_nalStart = m_nalEnd;
    }
}

void CRawH264Stream::deliver(CLogicData* data, int start, int end, int valid)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    info.framedatalen = end - start;
    info.framebodylen = end - start;
    const bool built = BuildFrame(data, start, &info, &ex);
    m_sliceTypes.clear();
    if (!built)
        return;
    info.valid = valid;
    data->markFrame(start, start);
    DeliverFrame(&info, nullptr);
}

bool CRawH264Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    uint8_t* p = data->getPointer(pos, info->framedatalen);
    if (!p)
        return false;
    info->frameptr = p;
    info->bodyptr = p;
    info->frametype = 1;
    info->encodetype = 4;
    info->streamtype = 22;
    info->deinterlace = 2;
    info->frameseq = m_helper.nextCounterValue();
    // An I or SI slice makes an I frame, else a B slice a B frame.
    int weight = 0;
    for (int32_t t : m_sliceTypes) {
        const int w = (t == 2 || t == 4 || t == 7 || t == 9) ? 2 : (t == 1 || t == 6) ? 1 : 0;
        if (w > weight)
            weight = w;
    }
    info->framesubtype = weight == 2 ? 0 : weight == 1 ? 2 : 1;
    info->width = m_width;
    info->height = m_height;
    info->rate = m_rate;
    return true;
}

int CRawH264Stream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    // Scan what is left, then let the end of the data end the last unit,
    // as an access unit delimiter would.
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    ParseData(data, sink);
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    const int size = data->size();
    if (m_started && size > 0 && m_nalStart < size) {
        m_frameCallBack = sink;
        unitBoundary(data, size, 9, 0);
    }
    data->consume(m_frameStart <= size ? m_frameStart : size);
    m_nCurParseIndex = 0;
    m_nalStart = 0;
    m_frameStart = 0;
    startOver();
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
