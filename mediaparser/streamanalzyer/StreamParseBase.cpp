#include "mediaparser/streamanalzyer/StreamParseBase.h"

#include "mediaparser/streamanalzyer/LogicData.h"

namespace Zolva {
namespace StreamParser {

int CStreamParseBase::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    return ParseFrom(data, sink, 0);
}

int CStreamParseBase::ParseFrom(CLogicData* data, IFrameCallBack* sink, int start)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    const int total = data->size();
    if (start < 0 || start > total)
        start = 0;
    uint32_t window = 0xFFFFFFFFu;
    int kept = start;
    // First position of the bytes not yet delivered: no header may begin
    // inside a delivered frame.
    int scanStart = start;
    BeginParse();
    for (int i = start; i < total; ++i) {
        window = (window << 8) | data->byteAt(i);
        const int start = i - 3;
        if (start < scanStart || !IsFrameHeader(window)) {
            kept = i;
            continue;
        }
        SP_FRAME_INFO info{};
        SP_FRAME_INFO_EX ex{};
        bool complete = BuildFrame(data, start, &info, &ex);
        if (complete && info.valid == 0)
            CheckFrameEnd(data, start, &info, &ex);
        if (complete && info.valid == 2) {
            complete = FindFrameEnd(data, start, &info);
            if (complete) {
                uint8_t* p = data->getPointer(start, info.framedatalen);
                info.frameptr = p;
                info.bodyptr = p;
            }
        }
        if (complete && (info.framedatalen < 4 || int64_t(start) + info.framedatalen > total)) {
            // A length that would move the scan backwards or past the data:
            // not a frame; go on behind this header.
            kept = i;
            continue;
        }
        if (!complete) {
            if (total - start > m_maxPendingFrame) {
                kept = i;
                continue;
            }
            EndParse();
            return data->consume(start);
        }
        i = start + info.framedatalen - 1;
        kept = i;
        scanStart = i + 1;
        int headerLen = info.bodyptr && info.frameptr ? int(info.bodyptr - info.frameptr) : 0;
        data->markFrame(start + headerLen, start);
        DeliverFrame(&info, &ex);
        window = 0xFFFFFFFFu;
    }
    EndParse();
    // The last three positions are examined again with the next input (a
    // header may straddle two pieces), but never bytes of a delivered frame.
    int keepFrom = kept - 3;
    if (keepFrom < scanStart)
        keepFrom = scanStart;
    return data->consume(keepFrom);
}

void CStreamParseBase::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(info, ex);
}

void CStreamParseBase::SetFrameLength(int framePos, uint32_t, int endIndex, SP_FRAME_INFO* info)
{
    info->framedatalen = endIndex - framePos - 3;
}

int CStreamParseBase::ResumeSearch(CLogicData* data, int pos, int from) const
{
    if (data->baseOffset() + pos != m_searchFrame || data->clearCount() != m_searchClears)
        return from;
    // Words that began in the last three bytes searched were not whole.
    const int64_t resume = m_searchedTo - data->baseOffset() - 3;
    return resume > from && resume <= data->size() ? int(resume) : from;
}

void CStreamParseBase::SearchStopped(CLogicData* data, int pos)
{
    m_searchFrame = data->baseOffset() + pos;
    m_searchedTo = data->baseOffset() + data->size();
    m_searchClears = data->clearCount();
}

bool CStreamParseBase::FindFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    uint32_t window = 0xFFFFFFFFu;
    const int total = data->size();
    const int from = ResumeSearch(data, pos, pos + 4);
    for (int j = from; j < total; ++j) {
        window = (window << 8) | data->byteAt(j);
        // Only a word made of four bytes from `from` on counts.
        if (j - 3 < from)
            continue;
        if (IsHeaderWord(window)) {
            SearchEnded();
            SetFrameLength(pos, window, j, info);
            return true;
        }
    }
    SearchStopped(data, pos);
    return false;
}

} // namespace StreamParser
} // namespace Zolva
