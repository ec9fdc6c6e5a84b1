#include "mediaparser/streamanalzyer/zvoldstream/HBStream.h"

#include <ctime>

#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kBlock = CHBStream::kBlockHeader + CHBStream::kBlockPayload;
// Stream type of the inner reader's records.
constexpr int32_t kInnerStreamType = 21;

} // namespace

CHBStream::CHBStream() = default;
CHBStream::~CHBStream() = default;

int CHBStream::Init()
{
    return m_innerData.init();
}

void CHBStream::Reset()
{
    m_state = kDeliver;
    m_copies.clear();
    m_innerData.clear();
}

void CHBStream::BeginParse()
{
    m_copies.clear();
}

bool CHBStream::IsFrameHeader(uint32_t window)
{
    if (window != kPrivateAudioCode && window != kBlockCode)
        return false;
    m_lastHeader = window;
    return true;
}

bool CHBStream::IsHeaderWord(uint32_t window)
{
    return window == kPrivateAudioCode || window == kBlockCode || window == 0xFFFFFFFFu;
}

bool CHBStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_lastHeader == kBlockCode)
        return buildBlock(data, pos, info);
    if (!buildAudio(data, pos, kPrivateAudioLongHeader, info))
        return false;
    info->streamtype = 5;
    info->frameseq = m_audioSeq++;
    return true;
}

void CHBStream::restartSequence()
{
    m_expecting = false;
    m_expected = 0;
    m_state = kDropNext;
}

bool CHBStream::buildBlock(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    // The next header's four bytes too.
    if (int64_t(pos) + kBlock + 4 > data->size())
        return false;
    uint8_t* h = data->getPointer(pos, kBlock);
    if (!h)
        return false;
    info->frametype = 1;
    info->framesubtype = 0;
    info->encodetype = 1;
    info->streamtype = 5;
    info->frameptr = h;
    info->bodyptr = h + kBlockHeader;
    info->framedatalen = kBlock;
    info->framebodylen = kBlockPayload;
    info->deinterlace = 2;
    info->rate = h[5] >> 3;
    const uint16_t size = readLE16(h + 6);
    info->width = ((size >> 3) & 0x3F) * 16;
    info->height = ((size >> 9) & 0x7F) * 16;
    // The device wrote its seconds as UTC; they are read back as local time.
    const time_t seconds = time_t(readBE32(h + 8));
    struct tm utc {};
    if (gmtime_r(&seconds, &utc)) {
        info->year = utc.tm_year + 1900;
        info->month = utc.tm_mon + 1;
        info->day = utc.tm_mday;
        info->hour = utc.tm_hour;
        info->minute = utc.tm_min;
        info->second = utc.tm_sec;
        const int64_t t = calendarToTime(frameCalendar(*info));
        info->timestamp = t >= INT32_MIN && t <= INT32_MAX ? int32_t(t) : -1;
    }
    info->frameseq = int32_t(readLE32(h + 12));
    if (m_lastBlock.width != 0 &&
        (info->width != m_lastBlock.width || info->height != m_lastBlock.height || info->rate != m_lastBlock.rate))
        restartSequence();
    m_lastBlock = *info;
    return true;
}

void CHBStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!IsHeaderAt(data, pos, info->framedatalen)) {
        info->valid = 2;
        restartSequence();
        return;
    }
    if (info->frametype != 1)
        return;
    const uint32_t number = uint32_t(info->frameseq);
    if (!m_expecting) {
        m_expecting = true;
        m_expected = number;
        m_innerData.clear();
    } else if (number == m_expected + 1) {
        m_expected = number;
    } else {
        info->valid = 7;
        restartSequence();
    }
}

void CHBStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    OnFrame(info, ex);
}

int CHBStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (!info)
        return 0;
    if (info->streamtype == kInnerStreamType) {
        deliverPicture(info, ex);
        return 0;
    }
    if (info->streamtype != 5 || info->valid != 0)
        return 0;
    if (info->frametype == 2) {
        if (m_frameCallBack)
            m_frameCallBack->OnFrame(info, ex);
    } else if (info->frametype == 1) {
        if (m_state == kDropNext) {
            m_state = kWaitKey;
            m_innerData.clear();
        } else {
            feedBlock(info);
        }
    }
    return 0;
}

void CHBStream::feedBlock(const SP_FRAME_INFO* block)
{
    if (m_innerData.setInput(block->bodyptr, block->framebodylen) != kSPOk)
        return;
    m_innerBroken = false;
    m_inner.ParseData(&m_innerData, this);
    // Dropped only now: the inner reader is still walking it above.
    if (m_innerBroken)
        m_innerData.clear();
}

void CHBStream::deliverPicture(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_state == kWaitKey && info->frametype == 1 && info->framesubtype == 0)
        m_state = kDeliver;
    if (m_state != kDeliver || !m_frameCallBack || !info->frameptr)
        return;
    uint8_t* copy = m_copies.pushCopy(info->frameptr, info->framedatalen);
    if (!copy) {
        // The pictures already handed on keep their copies until the next
        // ParseData; this one is lost, and so is what follows up to the
        // next key frame.
        m_innerBroken = true;
        m_state = kWaitKey;
        return;
    }
    const ptrdiff_t header = info->bodyptr ? info->bodyptr - info->frameptr : 0;
    info->frameptr = copy;
    info->bodyptr = copy + header;
    info->streamtype = 5;
    info->rate = m_lastBlock.rate;
    m_frameCallBack->OnFrame(info, ex);
}

} // namespace StreamParser
} // namespace Zolva
