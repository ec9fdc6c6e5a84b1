#include "mediaparser/fileanalzyer/mp4/MoovBox.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/fileanalzyer/mp4/BoxSearch.h"
#include "mediaparser/fileanalzyer/mp4/TrackBox.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

CMoovBox::CMoovBox() = default;
CMoovBox::~CMoovBox() = default;

int64_t CMoovBox::Init(const uint8_t* data, int64_t length, int64_t fileSize)
{
    if (!data || length < 8 || std::memcmp(data + 4, "moov", 4) != 0) {
        SP_LOG(3, "moov box has a error tag! %x\n", data && length >= 8 ? readBE32(data + 4) : 0u);
        return 0;
    }
    int64_t consumed = 8;
    const uint8_t* mvhd = nullptr;
    int64_t mvhdLength = 0;
    if (!findChildBox("mvhd", data + 8, length - 8, mvhd, mvhdLength)) {
        SP_LOG(3, "No mvhd Box! \n");
        return 0;
    }
    consumed += ParseMvhd(mvhd, mvhdLength);
    const int64_t behind = (mvhd - data) + mvhdLength;
    const uint8_t* trak = nullptr;
    int64_t trakLength = 0;
    if (!findChildBox("trak", data + behind, length - behind, trak, trakLength)) {
        SP_LOG(3, "No track Box! \n");
        return 0;
    }
    return consumed + ParseTracks(trak, length - (trak - data), fileSize);
}

int64_t CMoovBox::ParseMvhd(const uint8_t* box, int64_t length)
{
    // Version 1 holds 64-bit times and is 12 bytes longer.
    const bool v1 = length > 8 && box[8] == 1;
    if (length < (v1 ? 120 : 108)) {
        SP_LOG(3, "Mvhd has no enough data! \n");
        return 0;
    }
    m_version = box[8];
    const int shift = readHeaderTimes(box, m_creationTime, m_timeScale, m_duration);
    m_nextTrackId = readBE32(box + 104 + shift);
    m_trackCount = int64_t(m_nextTrackId) - 1;
    return readBE32(box);
}

int64_t CMoovBox::ParseTracks(const uint8_t* data, int64_t length, int64_t fileSize)
{
    int64_t at = 0;
    int64_t accepted = 0;
    for (int64_t i = 0; i < m_trackCount; ++i) {
        const uint8_t* box = nullptr;
        int64_t boxLength = 0;
        if (!findChildBox("trak", data + at, length - at, box, boxLength))
            break;
        const int64_t trak = box - data;
        std::unique_ptr<CTrackBox> track(new (std::nothrow) CTrackBox());
        if (!track)
            break;
        const int64_t used = track->Parse(box, length - trak, fileSize);
        // The search goes on behind this box, however little of it was
        // usable.
        at = trak + std::max<int64_t>(used, 8);
        std::unique_ptr<CTrackBox>* slot = nullptr;
        if (track->Kind() == CTrackBox::kindVideo && !m_video)
            slot = &m_video;
        else if (track->Kind() == CTrackBox::kindAudio && !m_audio)
            slot = &m_audio;
        if (!slot) {
            SP_LOG(2, "trackType %d repeated!", track->Kind());
            continue;
        }
        m_totalFrames += track->GetFrameCount();
        *slot = std::move(track);
        ++accepted;
    }
    m_trackCount = accepted;
    return at;
}

int CMoovBox::GetFileInfo(SP_FILE_INFO* info) const
{
    if (!info)
        return -1;
    *info = SP_FILE_INFO{};
    info->createtime = uint32_t(m_creationTime);
    info->fileduration = m_timeScale ? uint32_t(m_duration / m_timeScale) : 0;
    info->videocount = m_video ? m_video->GetFrameCount() : 0;
    info->audiocount = m_audio ? m_audio->GetFrameCount() : 0;
    info->framecount = info->videocount + info->audiocount;
    info->maxframesize = std::max(m_video ? m_video->GetMaxFrameSize() : 0u, m_audio ? m_audio->GetMaxFrameSize() : 0u);
    return info->framecount == 0 ? -1 : 0;
}

int CMoovBox::GetNextFrame(FILE_INDEX_INFO* fi)
{
    if (!fi)
        return -1;
    if (m_written >= m_totalFrames)
        return 6;
    if (!m_orderSized) {
        if (!m_order.reset(uint64_t(m_totalFrames)))
            return 13;
        m_orderSized = true;
    }
    Order* slot = m_order.grow(uint64_t(m_written));
    if (!slot)
        return 13;
    CTrackBox* first = m_video ? m_video.get() : m_audio.get();
    CTrackBox* second = m_video && m_audio ? m_audio.get() : nullptr;
    if (!first)
        return 6;
    if (second && m_video->GetCurTimeMs() > m_audio->GetCurTimeMs())
        std::swap(first, second);
    fi->frame = SP_FRAME_INFO{};
    if (first->GetCurFrame(fi->frame, fi->entry) != 0) {
        fi->frame = SP_FRAME_INFO{};
        if (!second || second->GetCurFrame(fi->frame, fi->entry) != 0)
            return 6;
    }
    *slot = {uint8_t(fi->frame.frametype), uint32_t(fi->frame.frameseq)};
    ++m_written;
    setFrameCalendar(fi->frame, mp4TimeToCalendar(uint64_t(uint32_t(fi->frame.timestamp)) / 1000 + m_creationTime));
    return 0;
}

const CTrackBox* CMoovBox::trackOf(const Order& o) const
{
    return o.kind == 1 ? m_video.get() : o.kind == 2 ? m_audio.get() : nullptr;
}

int CMoovBox::GetFrameByIndex(int64_t n, FILE_INDEX_INFO* fi) const
{
    if (n < 0 || n >= PublishedCount() || !fi) {
        SP_LOG(3, "Index Invailed %d \n", int(n));
        return -1;
    }
    const Order& o = *m_order.find(uint64_t(n));
    const CTrackBox* track = trackOf(o);
    if (!track) {
        SP_LOG(3, "FrameType Invailed %d \n", int(o.kind));
        return -1;
    }
    if (track->GetFrameByIndex(o.sequence, fi) != 0)
        return -1;
    // The time the index pass gave it: the movie's creation time on.
    setFrameCalendar(fi->frame, mp4TimeToCalendar(uint64_t(uint32_t(fi->frame.timestamp)) / 1000 + m_creationTime));
    fi->entry.indexNumber = int32_t(n);
    return 0;
}

void CMoovBox::SetFrameDetails(const FILE_INDEX_INFO& fi, int32_t prefix)
{
    CTrackBox* track = fi.frame.frametype == 1 ? m_video.get() : fi.frame.frametype == 2 ? m_audio.get() : nullptr;
    if (track)
        track->SetSampleDetails(fi.frame.frameseq, fi.frame.framesubtype, fi.frame.rate, prefix);
}

int32_t CMoovBox::PrefixLength(int64_t n) const
{
    if (n < 0 || n >= PublishedCount())
        return 0;
    const Order& o = *m_order.find(uint64_t(n));
    const CTrackBox* track = trackOf(o);
    return track ? track->PrefixLength(o.sequence) : 0;
}

int CMoovBox::GetCodecInfo(int kind, const uint8_t** data, int* length) const
{
    const CTrackBox* track = kind == 0 ? m_video.get() : kind == 1 ? m_audio.get() : nullptr;
    if (!track || !data || !length) {
        SP_LOG(3, "CMoovBox::GetCodecInfo type invailed %d\n", kind);
        return -1;
    }
    *data = track->GetCodecData();
    *length = track->GetCodecDataLen();
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
