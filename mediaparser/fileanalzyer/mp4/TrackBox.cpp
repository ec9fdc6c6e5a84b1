#include "mediaparser/fileanalzyer/mp4/TrackBox.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/fileanalzyer/mp4/BoxSearch.h"
#include "mediaparser/fileanalzyer/mp4/SampleTables.h"
#include "mediaparser/fileanalzyer/mp4/StsdBox.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kStreamTypeMp4 = 15;
constexpr int32_t kEncodeJpeg = 3;
constexpr int32_t kEncodeMpeg2 = 9;
constexpr int32_t kInvalidNoSyncTable = 12;

bool typeIs(const uint8_t* box, const char* type)
{
    return std::memcmp(box + 4, type, 4) == 0;
}

uint64_t toMilliseconds(uint64_t units, uint32_t scale)
{
    if (scale == 0)
        return 0;
    return units / scale * 1000 + units % scale * 1000 / scale;
}

} // namespace

CTrackBox::CTrackBox() = default;
CTrackBox::~CTrackBox() = default;

int64_t CTrackBox::Parse(const uint8_t* box, int64_t length, int64_t fileSize)
{
    if (!box || length < 8) {
        SP_LOG(3, "trak box has no emough data! %x\n", unsigned(length));
        return 0;
    }
    if (!typeIs(box, "trak")) {
        SP_LOG(3, "trak box has a error tag! %x\n", readBE32(box + 4));
        return 0;
    }
    const uint32_t declared = readBE32(box);
    const int64_t size = declared >= 8 ? std::min<int64_t>(declared, length) : length;
    const uint8_t* child = nullptr;
    int64_t childLength = 0;
    if (findChildBox("tkhd", box + 8, size - 8, child, childLength)) {
        if (childLength < 92)
            SP_LOG(3, "Tkhd has no enough data! \n");
    } else {
        SP_LOG(3, "No tkhd Box! \n");
    }
    if (!findChildBox("mdia", box + 8, size - 8, child, childLength)) {
        SP_LOG(3, "No mdia Box! \n");
        return size;
    }
    ParseMdia(child, childLength);
    FinishParse(fileSize);
    return size;
}

int64_t CTrackBox::ParseMdia(const uint8_t* box, int64_t length)
{
    if (length < 8) {
        SP_LOG(3, "Mdia box has no emough data! %x\n", unsigned(length));
        return 0;
    }
    if (!typeIs(box, "mdia"))
        return 0;
    const uint8_t* child = nullptr;
    int64_t childLength = 0;
    if (!findChildBox("mdhd", box + 8, length - 8, child, childLength)) {
        SP_LOG(3, "No mdhd Box! \n");
        return 0;
    }
    // Version 1 holds 64-bit times.
    const bool v1 = childLength > 8 && child[8] == 1;
    if (childLength < (v1 ? 44 : 32)) {
        SP_LOG(3, "Mdhd has no enough data! \n");
    } else {
        readHeaderTimes(child, m_creationTime, m_timeScale, m_duration);
    }
    if (!findChildBox("hdlr", box + 8, length - 8, child, childLength)) {
        SP_LOG(3, "No hdlr Box! \n");
        return 0;
    }
    if (childLength < 20) {
        SP_LOG(3, "Hdlr has no enough data! \n");
    } else if (std::memcmp(child + 16, "vide", 4) == 0) {
        m_kind = kindVideo;
    } else if (std::memcmp(child + 16, "soun", 4) == 0) {
        m_kind = kindAudio;
    } else if (std::memcmp(child + 16, "hint", 4) == 0) {
        m_kind = kindHint;
    }
    if (!findChildBox("minf", box + 8, length - 8, child, childLength))
        return 0;
    return ParseMinf(child, childLength);
}

int64_t CTrackBox::ParseMinf(const uint8_t* box, int64_t length)
{
    if (length < 8 || !typeIs(box, "minf"))
        return 0;
    const uint8_t* child = nullptr;
    int64_t childLength = 0;
    if (!findChildBox("stbl", box + 8, length - 8, child, childLength))
        return 0;
    return ParseStbl(child, childLength);
}

int64_t CTrackBox::ParseStbl(const uint8_t* box, int64_t length)
{
    if (length < 8 || !typeIs(box, "stbl"))
        return 0;
    int64_t at = 8;
    while (length - at >= 8) {
        const uint8_t* child = box + at;
        // A child smaller than its own header would never move the walk on.
        const uint32_t declared = readBE32(child);
        if (declared < 8)
            break;
        const int64_t childLength = std::min<int64_t>(declared, length - at);
        bool allocated = true;
        if (typeIs(child, "stsd")) {
            m_stsd.reset(new (std::nothrow) CStsdBox());
            allocated = m_stsd && (m_stsd->Parse(child, childLength, m_kind), true);
        } else if (typeIs(child, "stts")) {
            m_stts.reset(new (std::nothrow) CSttsBox());
            allocated = m_stts && (m_stts->Parse(child, childLength), true);
        } else if (typeIs(child, "stss")) {
            m_stss.reset(new (std::nothrow) CStssBox());
            allocated = m_stss && (m_stss->Parse(child, childLength), true);
        } else if (typeIs(child, "stsc")) {
            m_stsc.reset(new (std::nothrow) CStscBox());
            allocated = m_stsc && (m_stsc->Parse(child, childLength), true);
        } else if (typeIs(child, "stsz")) {
            m_stsz.reset(new (std::nothrow) CStszBox());
            allocated = m_stsz && (m_stsz->Parse(child, childLength), true);
        } else if (typeIs(child, "stco") || typeIs(child, "co64")) {
            m_stco.reset(new (std::nothrow) CStcoBox());
            allocated = m_stco && (m_stco->Parse(child, childLength), true);
        }
        if (!allocated)
            break;
        at += childLength;
    }
    return at;
}

void CTrackBox::FinishParse(int64_t fileSize)
{
    uint64_t timed = 0;
    if (m_stts) {
        m_duration = m_timeScale ? m_stts->TotalDuration() / m_timeScale : 0;
        timed = m_stts->TotalSampleCount();
    }
    if (m_stsd)
        m_encodeType = m_stsd->EncodeType();
    uint64_t sized = m_stsz ? m_stsz->SampleCount() : 0;
    if (m_encodeType == kEncodeMpeg2 && m_stco)
        sized = m_stco->EntryCount();
    uint64_t count = std::min(timed, sized);
    // Every sample takes at least one byte of the file: a count beyond that
    // is no track, and a per-sample table (or a walk) for it could take all
    // memory (or time).
    const uint64_t fits = uint64_t(std::max<int64_t>(fileSize, 0));
    if (count > fits || (m_stsz && m_stsz->SampleCount() > fits)) {
        SP_LOG(3, "track claims %llu samples in a file of %lld bytes\n", static_cast<unsigned long long>(count),
               static_cast<long long>(fileSize));
        count = 0;
    }
    // More samples than a file's frame index holds: the tables for tiny
    // samples (some 40 bytes each) would take many times the file's size.
    if (count > kMaxSamples) {
        SP_LOG(3, "track claims %llu samples, more than %u\n", static_cast<unsigned long long>(count),
               unsigned(kMaxSamples));
        count = 0;
    }
    if (!m_samples.reset(count + 1))
        count = 0;
    m_frameCount = uint32_t(count);
    m_hasSyncTable = m_stss != nullptr;
    m_nextSync = m_stss ? m_stss->GetCurItem() : 0;
    m_maxSample = m_stsz ? m_stsz->MaxSampleSize() : 0;
    m_current = 1;
}

void CTrackBox::ReleaseTables()
{
    m_stco.reset();
    m_stts.reset();
    m_stss.reset();
    m_stsz.reset();
    m_stsc.reset();
}

bool CTrackBox::NextChunk(int64_t& samples, int64_t& offset)
{
    samples = m_stsc->GetCurItem();
    offset = samples < 0 ? -1 : m_stco->GetCurItem();
    return samples >= 0 && offset >= 0;
}

int CTrackBox::GetCurFrame(SP_FRAME_INFO& f, FrameIndexEntry& e)
{
    if (!m_stsd || !m_stts || !m_stsz || !m_stco || !m_stsc || m_stsc->Empty()) {
        SP_LOG(2, "Lost Box %p, %p, %p, %p, %p\n", static_cast<void*>(m_stsd.get()),
               static_cast<void*>(m_stts.get()), static_cast<void*>(m_stsz.get()),
               static_cast<void*>(m_stco.get()), static_cast<void*>(m_stsc.get()));
        return -1;
    }
    f.streamtype = kStreamTypeMp4;
    if (m_kind == kindVideo) {
        f.frametype = 1;
        f.width = m_stsd->Width();
        f.height = m_stsd->Height();
        f.deinterlace = 2;
    } else if (m_kind == kindAudio) {
        f.frametype = 2;
        f.samplespersec = m_stsd->SamplesPerSecond();
        f.bitspersample = m_stsd->BitsPerSample();
        f.channels = m_stsd->Channels();
    } else {
        f.frametype = 3;
        return -1;
    }
    f.encodetype = m_encodeType;
    int64_t size = m_current <= m_frameCount ? m_stsz->GetCurItem() : -1;
    if (size < 0) {
        ReleaseTables();
        return -1;
    }
    const uint64_t timestamp = toMilliseconds(m_decodeTime, m_timeScale);
    int64_t offset = 0;
    if (m_encodeType == kEncodeMpeg2) {
        // One frame per chunk: the chunk's samples together.
        const int64_t samples = m_stsc->GetCurItem();
        for (int64_t k = 0; samples >= 0 && k < std::max<int64_t>(samples, 1); ++k) {
            if (k > 0) {
                const int64_t more = m_stsz->GetCurItem();
                if (more < 0)
                    break;
                size += more;
            }
            const int64_t delta = m_stts->GetCurItem();
            if (delta > 0)
                m_decodeTime += uint64_t(delta);
            if (size > CStreamParseBase::kMaxPendingFrame)
                break;
        }
        offset = samples < 0 ? -1 : m_stco->GetCurItem();
        if (offset < 0 || size > CStreamParseBase::kMaxPendingFrame) {
            ReleaseTables();
            return -1;
        }
    } else {
        const int64_t delta = m_stts->GetCurItem();
        if (delta > 0)
            m_decodeTime += uint64_t(delta);
        if (m_takenInChunk >= m_samplesInChunk) {
            if (!NextChunk(m_samplesInChunk, m_chunkCursor)) {
                ReleaseTables();
                return -1;
            }
            m_takenInChunk = 0;
        }
        offset = m_chunkCursor;
        m_chunkCursor += size;
        ++m_takenInChunk;
    }
    f.framedatalen = f.framebodylen = int32_t(std::min<int64_t>(size, INT32_MAX));
    f.timestamp = int32_t(timestamp);
    e.bodyOffset = e.frameOffset = offset;
    f.frameseq = int32_t(m_current);
    if (m_kind == kindVideo) {
        if (m_encodeType == kEncodeJpeg) {
            f.framesubtype = 8;
            const int64_t d = m_stts->GetDurationByIndex(m_current, int64_t(m_current) + 1);
            m_rate = d > 0 ? int32_t(m_timeScale / uint64_t(d)) : 0;
            if (m_rate == 0)
                m_rate = 25;
            f.rate = m_rate;
        } else {
            if (!m_hasSyncTable)
                f.valid = kInvalidNoSyncTable;
            if (m_nextSync > 0 && m_nextSync == int64_t(m_current)) {
                f.framesubtype = 0;
                m_nextSync = m_stss->GetCurItem();
                int64_t span = m_nextSync - int64_t(m_current);
                int64_t d = 0;
                if (span > 0) {
                    d = m_stts->GetDurationByIndex(m_current, m_nextSync);
                } else {
                    span = 1;
                    d = m_stts->GetDurationByIndex(m_current, int64_t(m_current) + 1);
                }
                if (d > 0)
                    m_rate = int32_t(uint32_t(uint64_t(m_timeScale) * uint64_t(span) / uint64_t(d)));
                if (m_rate == 0)
                    m_rate = 25;
                f.rate = m_rate;
            } else {
                f.framesubtype = 1;
                f.rate = m_rate;
            }
        }
    }
    Sample* stored = m_samples.grow(m_current);
    if (!stored) {
        SP_LOG(2, "alloc memory failed！\n");
        ReleaseTables();
        return -1;
    }
    Sample& s = *stored;
    s.offset = offset;
    s.size = uint32_t(std::min<int64_t>(size, UINT32_MAX));
    s.timestamp = f.timestamp;
    s.rate = f.rate;
    s.prefix = 0;
    s.subType = int8_t(f.framesubtype);
    ++m_current;
    return 0;
}

int CTrackBox::GetFrameByIndex(int64_t n, FILE_INDEX_INFO* out) const
{
    if (n < 1 || n > int64_t(m_frameCount)) {
        SP_LOG(3, "index is invailed [%d] \n", int(n));
        return -1;
    }
    const Sample* stored = m_samples.find(uint64_t(n));
    if (!out || !stored) {
        SP_LOG(2, "pFrameInfo is NULL \n");
        return -2;
    }
    FILE_INDEX_INFO r{};
    SP_FRAME_INFO& f = r.frame;
    f.frameseq = int32_t(n);
    f.streamtype = kStreamTypeMp4;
    if (m_kind == kindVideo && m_stsd) {
        f.frametype = 1;
        f.width = m_stsd->Width();
        f.height = m_stsd->Height();
        f.deinterlace = 2;
    } else if (m_kind == kindAudio && m_stsd) {
        f.frametype = 2;
        f.samplespersec = m_stsd->SamplesPerSecond();
        f.bitspersample = m_stsd->BitsPerSample();
        f.channels = m_stsd->Channels();
    } else {
        return -1;
    }
    f.encodetype = m_encodeType;
    const Sample& s = *stored;
    r.entry.bodyOffset = r.entry.frameOffset = s.offset;
    f.framedatalen = f.framebodylen = int32_t(std::min<uint32_t>(s.size, INT32_MAX));
    f.timestamp = s.timestamp;
    if (m_kind == kindVideo) {
        f.framesubtype = s.subType;
        f.rate = s.rate;
    }
    *out = r;
    return 0;
}

void CTrackBox::SetSampleDetails(int64_t n, int32_t subType, int32_t rate, int32_t prefix)
{
    Sample* stored = n < 1 || n > int64_t(m_frameCount) ? nullptr : m_samples.find(uint64_t(n));
    if (!stored)
        return;
    Sample& s = *stored;
    s.subType = int8_t(subType);
    s.rate = rate;
    s.prefix = prefix;
}

int32_t CTrackBox::PrefixLength(int64_t n) const
{
    const Sample* stored = n < 1 || n > int64_t(m_frameCount) ? nullptr : m_samples.find(uint64_t(n));
    return stored ? stored->prefix : 0;
}

uint64_t CTrackBox::GetCurTimeMs() const
{
    return toMilliseconds(m_decodeTime, m_timeScale);
}

const uint8_t* CTrackBox::GetCodecData() const
{
    return m_stsd ? m_stsd->CodecData() : nullptr;
}

int CTrackBox::GetCodecDataLen() const
{
    return m_stsd ? m_stsd->CodecDataLength() : 0;
}

uint32_t CTrackBox::GetMaxFrameSize() const
{
    uint64_t size = m_maxSample;
    if (m_kind == kindAudio)
        size += 7;
    else if (m_kind == kindVideo && m_stsd)
        size += uint64_t(m_stsd->CodecDataLength());
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

} // namespace StreamParser
} // namespace Zolva
