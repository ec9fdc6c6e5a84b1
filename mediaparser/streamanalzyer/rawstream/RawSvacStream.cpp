#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"

#include <algorithm>

#include "mediaparser/streamanalzyer/LogicData.h"

namespace Zolva {
namespace StreamParser {

namespace {
const uint8_t kNoBytes[1] = {0};
}

CRawSvacStream::CRawSvacStream() = default;
CRawSvacStream::~CRawSvacStream() = default;

void CRawSvacStream::follow(CLogicData& data)
{
    m_base = data.baseOffset();
    // A cleared window (the analyzer's reset, a new stream) takes the
    // positions kept with it; so does one that dropped bytes the scan still
    // needs or holds fewer than it read.
    if (data.clearCount() != m_clears || m_scan.neededFrom() < m_base || m_scan.next() > m_base + data.size()) {
        m_scan.reset(m_base);
        m_clears = data.clearCount();
    }
}

int CRawSvacStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    follow(*data);
    BeginParse();
    m_data = data;
    m_scan.setMaxFrame(m_maxPendingFrame);
    m_scan.scan(*this, m_base + data->size());
    m_data = nullptr;
    EndParse();

    // Kept: the pending picture from its start (with the units in front of
    // it), or the bytes the next start code may begin with.
    const int64_t keep = std::clamp<int64_t>(m_scan.neededFrom() - m_base, 0, data->size());
    const int r = data->consume(int(keep));
    if (r != kSPOk)
        m_scan.reset(m_base);
    return r;
}

int CRawSvacStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kNoBytes, 0) != kSPOk)
        return kSPOk;
    m_frameCallBack = sink;
    follow(*data);
    m_data = data;
    m_scan.setMaxFrame(m_maxPendingFrame);
    m_scan.finish(*this, m_base + data->size());
    m_data = nullptr;
    data->consume(data->size());
    return kSPOk;
}

const uint8_t* CRawSvacStream::run(int64_t pos, int* length)
{
    return m_data->contiguousAt(int(pos - m_base), length);
}

const uint8_t* CRawSvacStream::span(int64_t pos, int length)
{
    return m_data->getPointer(int(pos - m_base), length);
}

void CRawSvacStream::picture(const SvacPicture& picture)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    info.framedatalen = int(picture.end - picture.start);
    info.valid = picture.valid;
    m_delivering = picture;
    const int pos = int(picture.start - m_base);
    BuildFrame(m_data, pos, &info, &ex);
    m_data->markFrame(pos, pos);
    DeliverFrame(&info, nullptr);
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
    info->framesubtype = m_delivering.subType;
    info->width = m_delivering.width;
    info->height = m_delivering.height;
    info->rate = m_delivering.rate;
    return true;
}

} // namespace StreamParser
} // namespace Zolva
