#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"

#include <algorithm>

#include "mediaparser/esparse/Rbsp.h"
#include "mediaparser/streamanalzyer/LogicData.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kSequenceHeader = 7;
// Appended at the end of the data: it completes the last unit.
const uint8_t kEndCode[4] = {0, 0, 0, 1};
const uint8_t kNoBytes[1] = {0};

bool isSlice(int type)
{
    return type >= 1 && type <= 4;
}

} // namespace

CRawSvacStream::CRawSvacStream() = default;
CRawSvacStream::~CRawSvacStream() = default;

void CRawSvacStream::startOver()
{
    m_started = false;
    m_resume = 0;
    m_word = 0xFFFFFFFFu;
    m_frameStart = m_unitStart = 0;
    m_unitType = 0;
    m_pendingSlices = 0;
    m_pendingStructure = 0;
}

int CRawSvacStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    if (data->clearCount() != m_clears || m_resume > data->size()) {
        // The window was cleared (the analyzer's reset): the positions kept
        // refer to bytes that are gone.
        startOver();
        m_clears = data->clearCount();
    }
    const int size = data->size();
    BeginParse();
    uint32_t word = m_word;
    int i = m_resume;
    for (; i < size; ++i) {
        // A start code is taken once the unit header behind it is there.
        if (i + 1 >= size && !m_flushing)
            break;
        word = word << 8 | data->byteAt(i);
        int start;
        if (IsFrameHeader(word))
            start = i - 3;
        else if (IsFrameHeader(word & 0xFFFFFF))
            start = i - 2;
        else
            continue;
        const int type = i + 1 < size ? CSvacESParser::nalType(data->byteAt(i + 1)) : 0;
        if (m_started) {
            completeUnit(data, start);
        } else {
            // Bytes in front of the first start code belong to no picture.
            m_started = true;
            m_frameStart = start;
        }
        m_unitStart = start;
        m_unitType = type;
        word = 0xFFFFFFFFu;
    }
    m_resume = i;
    m_word = word;
    EndParse();

    // Kept: the pending picture from its start (with the units in front of
    // it), or before any start code the bytes one may begin with. The word
    // carries the bytes already scanned, so nothing is scanned twice.
    int keep = m_started ? m_frameStart : std::max(m_resume - 3, 0);
    if (m_started && m_resume - m_frameStart > m_maxPendingFrame) {
        // A picture that never ends is given up, and so is a unit that never
        // ends: the window never grows without bound.
        m_pendingSlices = 0;
        m_pendingStructure = 0;
        m_frameStart = m_unitStart;
        keep = m_unitStart;
        if (m_resume - m_unitStart > m_maxPendingFrame) {
            m_started = false;
            keep = std::max(m_resume - 3, 0);
        }
    }
    const int r = data->consume(keep);
    if (r != kSPOk) {
        startOver();
        return r;
    }
    m_resume -= keep;
    m_frameStart = std::max(m_frameStart - keep, 0);
    m_unitStart = std::max(m_unitStart - keep, 0);
    return kSPOk;
}

void CRawSvacStream::completeUnit(CLogicData* data, int end)
{
    const int start = m_unitStart;
    if (!isSlice(m_unitType) && m_unitType != kSequenceHeader) {
        closePicture(data);
        return;
    }
    // The parsers read no more than the head of a unit.
    const int len = std::min(end - start, kRbspWorkBytes);
    const uint8_t* unit = len > 0 ? data->getPointer(start, len) : nullptr;
    if (m_unitType == kSequenceHeader) {
        closePicture(data);
        if (unit) {
            SvacSpsInfo sps;
            m_parser.ParseSPS(unit, len, sps);
            m_width = sps.width;
            m_height = sps.height;
            m_rate = sps.rate;
        }
        return;
    }
    if (!unit)
        return;
    H264SliceInfo slice;
    m_parser.ParseSlice(unit, len, slice);
    // Only the first slice of a picture or field starts or ends one.
    if (slice.firstMb == 0)
        firstSlice(data, slice.structure, slice.subType);
}

void CRawSvacStream::firstSlice(CLogicData* data, int structure, int subType)
{
    const int pending = m_pendingStructure;
    if (m_pendingSlices == 0) {
        m_pendingSlices = 1;
        m_pendingStructure = pending | structure;
        m_pendingSubType = subType;
        return;
    }
    if (pending == 3 || pending == structure || pending == 2) {
        // A whole picture ends here; a lone field, or a field followed by one
        // of its own kind, goes out marked.
        deliver(data, m_unitStart, pending == 3 ? 0 : 11);
        m_pendingSlices = 1;
        m_pendingStructure = structure;
        m_pendingSubType = subType;
        return;
    }
    if (pending == 1) {
        ++m_pendingSlices;
        m_pendingStructure = pending | structure;
    }
}

void CRawSvacStream::closePicture(CLogicData* data)
{
    if (m_pendingSlices == 0)
        return;
    deliver(data, m_unitStart, 0);
    m_pendingSlices = 0;
    m_pendingStructure = 0;
    m_pendingSubType = -1;
}

void CRawSvacStream::deliver(CLogicData* data, int end, int valid)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    info.framedatalen = end - m_frameStart;
    info.valid = valid;
    BuildFrame(data, m_frameStart, &info, &ex);
    data->markFrame(m_frameStart, m_frameStart);
    DeliverFrame(&info, nullptr);
    m_frameStart = end;
}

bool CRawSvacStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    info->frametype = 1;
    info->encodetype = kEncodeSVAC;
    info->streamtype = 26;
    info->deinterlace = 2;
    info->framebodylen = info->framedatalen;
    uint8_t* p = data->getPointer(pos, info->framedatalen);
    info->frameptr = p;
    info->bodyptr = p;
    if (!p)
        return false;
    info->frameseq = nextCounterValue();
    info->framesubtype = m_pendingSubType;
    info->width = m_width;
    info->height = m_height;
    info->rate = m_rate;
    return true;
}

int CRawSvacStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kEndCode, int(sizeof kEndCode)) != kSPOk)
        return kSPOk;
    m_flushing = true;
    ParseData(data, sink);
    m_flushing = false;
    // The end code completed the last unit; a picture still pending ends
    // there rather than being lost with the end of the data.
    if (data->setInput(kNoBytes, 0) == kSPOk) {
        if (m_started && m_pendingSlices != 0) {
            m_frameCallBack = sink;
            deliver(data, m_unitStart, 0);
        }
        data->consume(data->size());
    }
    startOver();
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
