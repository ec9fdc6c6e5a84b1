#include "mediaparser/streamanalzyer/company/KaerStream.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

CKaerStream::CKaerStream() : m_h264(new (std::nothrow) CH264ESParser())
{
    m_raw.reserve(1 << 20);
}

CKaerStream::~CKaerStream() = default;

bool CKaerStream::isPacketHeader(const uint8_t* header)
{
    return header && readBE32(header + 12) == 1;
}

int CKaerStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    return scan(data, sink, false);
}

int CKaerStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    static const uint8_t kNoBytes = 0;
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(&kNoBytes, 0) != kSPOk)
        return kSPOk;
    return scan(data, sink, true);
}

void CKaerStream::dropFrame()
{
    m_es.reset();
    m_raw.reset();
    m_started = false;
}

int CKaerStream::scan(CLogicData* data, IFrameCallBack* sink, bool atEnd)
{
    const int size = data->size();
    m_frameCallBack = sink;
    m_copies.clear();
    BeginParse();
    int i = m_frameStart + m_resume;
    if (i < 0 || i > size) {
        dropFrame();
        i = 0;
    }
    m_frameStart = m_started ? m_frameStart : i;
    while (i + kHeaderSize <= size) {
        const uint8_t* h = data->getPointer(i, kHeaderSize);
        if (!h)
            break;
        if (!isPacketHeader(h)) {
            ++i;
            // Bytes of a frame in progress stay buffered: a frame followed
            // by nothing but garbage is given up at the pending limit.
            if (m_started && i - m_frameStart > m_maxPendingFrame) {
                dropFrame();
                m_frameStart = i;
            }
            continue;
        }
        const int length = 12 + readLE16(h + 10);
        const uint8_t* packet = data->getPointer(i, length < kHeaderSize ? kHeaderSize : length);
        if (!packet)
            break; // not complete yet
        if (m_dropping) {
            if (!differs16(h, m_droppedNumber)) {
                i += length;
                continue;
            }
            m_dropping = false;
        }
        if (!m_started) {
            m_started = true;
            m_frameStart = i;
            std::memcpy(m_previous, h, kHeaderSize);
        } else if (differs16(h, m_previous)) {
            deliverGathered(data);
            m_started = true;
            m_frameStart = i;
        }
        if (int64_t(m_raw.size()) + length > m_maxPendingFrame) {
            dropFrame();
            m_dropping = true;
            std::memcpy(m_droppedNumber, h, 2);
            i += length;
            m_frameStart = i;
            continue;
        }
        appendPacket(packet, length);
        std::memcpy(m_previous, h, kHeaderSize);
        i += length;
    }
    if (atEnd && m_started) {
        deliverGathered(data);
        dropFrame();
        m_frameStart = i;
    }
    EndParse();
    // Without a frame in progress only the bytes that may begin a header
    // (fewer than 16, or an incomplete packet) are kept.
    int keep = m_started ? m_frameStart : i;
    if (keep > size)
        keep = size;
    m_resume = i - keep;
    if (m_resume < 0)
        m_resume = 0;
    m_frameStart = 0;
    return data->consume(keep);
}

void CKaerStream::appendPacket(const uint8_t* packet, int length)
{
    m_raw.append(packet, length, false);
    const int payload = length - 12;
    const bool audio = packet[9] == 0x50;
    // A packet too short for its marker contributes nothing.
    if (payload < 4)
        return;
    if (audio || (packet[9] & 0x80))
        m_es.append(packet + 16, payload - 4, false);
    else
        m_es.append(packet + 12, payload, false);
}

void CKaerStream::deliverGathered(CLogicData* data)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    if (m_raw.size() >= kHeaderSize && BuildFrame(data, m_frameStart, &info, &ex)) {
        CheckFrameEnd(data, m_frameStart, &info, &ex);
        // Not followed by a packet: reported as the first packet's header,
        // its marker as the body.
        if (info.valid == 2 && info.frameptr) {
            info.bodyptr = info.frameptr + 12;
            info.framebodylen = 4;
            info.framedatalen = kHeaderSize;
        }
        data->markFrame(m_frameStart, m_frameStart);
        DeliverFrame(&info, nullptr);
    }
    m_es.reset();
    m_raw.reset();
}

bool CKaerStream::BuildFrame(CLogicData*, int, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    // The gathered packets begin with the frame's first header.
    const uint8_t* h = m_raw.data();
    if (m_raw.size() < kHeaderSize || !h)
        return false;
    info->streamtype = 148;
    info->timestamp = h[8];
    if (h[9] == 0x50) {
        info->frametype = 2;
        info->encodetype = 14;
        buildAudioFrame(info);
    } else {
        info->frametype = 1;
        info->encodetype = 4;
        info->deinterlace = 2;
        buildVideoFrame(info);
    }
    return true;
}

void CKaerStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* next = data->getPointer(pos + m_raw.size(), kHeaderSize);
    if (next && !isPacketHeader(next))
        info->valid = 2;
}

bool CKaerStream::makeCopy(SP_FRAME_INFO* info)
{
    const int rawLength = m_raw.size();
    const int esLength = m_es.size();
    uint8_t* copy = m_copies.pushBlock(rawLength + esLength);
    if (!copy)
        return false;
    std::memcpy(copy, m_raw.data(), size_t(rawLength));
    if (esLength > 0)
        std::memcpy(copy + rawLength, m_es.data(), size_t(esLength));
    info->frameptr = copy;
    info->framedatalen = rawLength;
    info->bodyptr = copy + rawLength;
    info->framebodylen = esLength;
    return true;
}

void CKaerStream::buildVideoFrame(SP_FRAME_INFO* info)
{
    if (!makeCopy(info))
        return;
    if (m_h264 && info->framebodylen > 0)
        m_h264->ParseFrame(info->bodyptr, info->framebodylen, *info);
    info->frameseq = nextCounterValue();
    std::memcpy(m_currentFrameHeader, info->frameptr, kHeaderSize);
    if (!m_haveVideo) {
        m_haveVideo = true;
        m_accumulated = 0;
    } else {
        const int a = m_previousFrameHeader[8];
        const int b = m_currentFrameHeader[8];
        m_accumulated += uint32_t(a <= b ? b - a : b - a + 100);
        ++m_frameCount;
        if (m_accumulated >= 100) {
            m_estimatedRate = m_frameCount;
            m_accumulated = 0;
            m_frameCount = 0;
        }
    }
    fillFrameInfo(info);
    info->rate = m_estimatedRate > 0 ? m_estimatedRate : 25;
    std::memcpy(m_previousFrameHeader, m_currentFrameHeader, kHeaderSize);
}

void CKaerStream::buildAudioFrame(SP_FRAME_INFO* info)
{
    if (!makeCopy(info))
        return;
    info->frameseq = nextCounterValue2();
    info->samplespersec = 8000;
    info->bitspersample = 8;
    info->channels = 1;
    info->encodetype = 14;
}

} // namespace StreamParser
} // namespace Zolva
