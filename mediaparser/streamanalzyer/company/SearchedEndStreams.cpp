#include "mediaparser/streamanalzyer/company/SearchedEndStreams.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kSkip = 0x534B4950u;  // "SKIP"
constexpr uint32_t kIChunk = 0x30306463u; // "00dc"
constexpr uint32_t kPChunk = 0x30316463u; // "01dc"
constexpr uint32_t kAudio = 0x30337762u;  // "03wb"

} // namespace

// ZWSJ: 8-byte header; the frame reaches to the next marker, a "SKIP"
// block makes invalid bytes.
int CZwsjStream::endWord(uint32_t window)
{
    if (window == kSkip)
        return 2;
    return IsHeaderWord(window) ? 1 : 0;
}

bool CZwsjStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (data->size() - pos < 8)
        return false;
    int kind = 0;
    int end = data->baseOffset() + pos == m_skipped ? -1 : searchEndWord(data, pos, pos + 8, &kind);
    if (kind == 2 || data->baseOffset() + pos == m_skipped) {
        m_skipped = data->baseOffset() + pos;
        invalidate(info);
        return true;
    }
    if (!placeUntil(data, pos, end, 8, info))
        return false;
    numberVideo(info);
    finishVideo(info);
    return true;
}

// MDVRX: "00dc" I chunks behind a 168-byte header, "01dc" P chunks behind a
// 64-byte one; "03wb" audio chunks only end frames.
bool CMdvrxStream::IsFrameHeader(uint32_t window)
{
    return window == kIChunk || window == kPChunk;
}

bool CMdvrxStream::IsHeaderWord(uint32_t window)
{
    return IsFrameHeader(window) || window == kAudio;
}

bool CMdvrxStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    // A chunk is looked at once 168 bytes are there; at the end of input a
    // short P chunk is taken as it is.
    const uint8_t* h = data->getPointer(pos, 168);
    if (!h && m_atEnd)
        h = data->getPointer(pos, 64);
    if (!h)
        return false;
    const bool key = readBE32(h) == kIChunk;
    const int headerSize = key ? 168 : 64;
    if (data->size() - pos < headerSize)
        return false;
    // The end lies behind the header: a marker inside it is header bytes.
    int kind = 0;
    if (!placeUntil(data, pos, searchEndWord(data, pos, pos + headerSize, &kind), headerSize, info))
        return false;
    info->framesubtype = key ? 0 : 1;
    if (!hasESParser() && std::memcmp(h + 4, "H264", 4) == 0)
        useH264();
    numberVideo(info);
    finishVideo(info);
    return true;
}

// H3C: 24-byte packets (last-packet bit 7 of byte 12, kind at 17, payload
// length at 18); the video packets of a frame are joined.
CH3cStream::CH3cStream() : CVendorFrameStream(135, false)
{
    m_assembly.reserve(0x4000);
}

bool CH3cStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 24);
    if (!h)
        return false;
    const int length = readLE16(h + 18) + 24;
    uint8_t* f = data->getPointer(pos, length);
    if (!f)
        return false;
    info->frameptr = f;
    info->framedatalen = length;
    info->bodyptr = f + 24;
    info->framebodylen = length - 24;
    m_lastPacket = (h[12] & 0x80) != 0;
    if (h[17] == 0) {
        info->frametype = 2;
    } else if (h[17] == 6) {
        info->frametype = 1;
        info->encodetype = kVendorH264;
        info->deinterlace = 2;
    }
    return true;
}

void CH3cStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!m_frameCallBack)
        return;
    if (info->frametype == 2) {
        info->samplespersec = 8000;
        info->bitspersample = 16;
        info->channels = 1;
        info->frameptr = info->bodyptr;
        info->framedatalen = info->framebodylen;
        info->frameseq = nextCounterValue2();
        m_frameCallBack->OnFrame(info, nullptr);
        return;
    }
    if (info->frametype != 1)
        return;
    if (!hasESParser())
        useH264();
    if (!hasESParser())
        return;
    // A frame whose last packet never comes is dropped at the pending limit.
    if (int64_t(m_assembly.size()) + info->framebodylen > m_maxPendingFrame ||
        m_assembly.append(info->bodyptr, info->framebodylen, false) != kSPOk) {
        m_assembly.reset();
        return;
    }
    if (!m_lastPacket)
        return;
    uint8_t* copy = m_copies.pushCopy(m_assembly.data(), m_assembly.size());
    const int length = m_assembly.size();
    m_assembly.reset();
    if (!copy)
        return;
    info->frameptr = copy;
    info->bodyptr = copy;
    info->framedatalen = length;
    info->framebodylen = length;
    parseVideo(copy, length, info);
    info->frameseq = nextCounterValue();
    m_frameCallBack->OnFrame(info, nullptr);
}

CDaliStream::CDaliStream() : CVendorFrameStream(133, false) {}

CDaliStream::~CDaliStream() = default;

// DALI: mode 2 headers are 24 bytes (kind at 14, time at 15 and 16, length
// at 20), mode 1 headers 16 bytes (kind at 13, length at 14).
bool CDaliStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 4);
    if (h && readBE32(h) == kTag) {
        const uint8_t* tag = data->getPointer(pos, 7);
        if (!tag)
            return false;
        if (std::memcmp(tag, "DALI264", 7) == 0)
            m_mode = 2;
        else if (std::memcmp(tag, "DALIMP4", 7) == 0)
            m_mode = 1;
        // Not a frame: the scan goes on behind the tag.
        m_tag = true;
        info->framedatalen = 7;
        info->valid = 1;
        return true;
    }
    h = data->getPointer(pos, 24);
    if (!h)
        return false;
    const int headerSize = this->headerSize();
    const uint8_t kind = m_mode == 2 ? h[14] : h[13];
    const int64_t payload = m_mode == 2 ? int64_t(int32_t(readBE32(h + 20))) : int64_t(readBE16(h + 14));
    const int placed = placeFrame(data, pos, payload + headerSize, headerSize, kind <= 1, info);
    if (placed <= 0)
        return placed == 0;
    info->frametype = 1;
    info->encodetype = m_mode;
    info->frameseq = nextCounterValue();
    if (m_mode == 2) {
        if (!m_h264)
            m_h264.reset(new (std::nothrow) CH264ESParser());
        info->timestamp = h[15] * 10;
        setFrameCalendar(*info, timeToCalendar(readBE32(h + 16)));
        info->millisecond = 0;
        if (m_h264 && payload > 0)
            m_h264->ParseFrame(info->bodyptr, info->framebodylen, *info);
    } else {
        if (!m_mpeg4)
            m_mpeg4.reset(new (std::nothrow) CMPEG4ESParser());
        if (m_mpeg4 && payload > 0) {
            const int sub = m_mpeg4->GetFrameType(info->bodyptr, info->framebodylen);
            if (sub >= 0)
                info->framesubtype = sub;
            m_mpeg4->ParseFrame(info->bodyptr, info->framebodylen, *info);
        }
    }
    finishVideo(info);
    return true;
}

void CDaliStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_tag) {
        m_tag = false;
        return;
    }
    CStreamParseBase::DeliverFrame(info, nullptr);
}

void CDaliStream::SetFrameLength(int framePos, uint32_t, int endIndex, SP_FRAME_INFO* info)
{
    info->framedatalen = endIndex - framePos - 3;
    const int body = info->framedatalen - headerSize();
    info->framebodylen = body > 0 ? body : 0;
}

} // namespace StreamParser
} // namespace Zolva
