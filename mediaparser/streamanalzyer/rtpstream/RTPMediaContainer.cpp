#include "mediaparser/streamanalzyer/rtpstream/RTPMediaContainer.h"

#include <algorithm>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kRtpStreamType = 20;
constexpr int32_t kAudioAac = 26;
constexpr int32_t kAudioMpeg = 31;
constexpr int32_t kAudioPcm16 = 16;

const uint8_t kStartCode[4] = {0, 0, 0, 1};

int samplingIndex(int32_t rate)
{
    switch (rate) {
    case 48000: return 3;
    case 44100: return 4;
    case 32000: return 5;
    case 22050: return 7;
    case 16000: return 8;
    case 11025: return 10;
    default: return 11;
    }
}

bool isSlice(uint8_t nalHeader)
{
    const int type = nalHeader & 0x1F;
    return type == 1 || type == 5;
}

// Width and height of the first baseline SOF segment of a JPEG picture.
bool findSof0(const uint8_t* p, int n, int32_t& width, int32_t& height)
{
    int at = 0;
    while (at < n) {
        while (at < n && p[at] != 0xFF)
            ++at;
        ++at;  // past the 0xFF
        if (at >= n)
            return false;
        const uint8_t marker = p[at++];
        if (marker == 0xC0) {
            // Length (2) and precision (1), then height and width.
            if (at + 7 > n)
                return false;
            height = int32_t(readBE16(p + at + 3));
            width = int32_t(readBE16(p + at + 5));
            return true;
        }
        if (marker == 0xD8 || marker == 0xD9)
            continue;
        if (at + 2 > n)
            return false;
        at += int(readBE16(p + at));
    }
    return false;
}

} // namespace

void BuildRtpAdtsHeader(uint8_t out[7], int32_t sampleRate, int32_t channels, int32_t auLength)
{
    // The decoder configuration of AAC LC at that rate and channel count.
    const unsigned index = unsigned(samplingIndex(sampleRate));
    const unsigned c = unsigned(channels) & 15;
    const uint8_t config[2] = {uint8_t(2 << 3 | index >> 1), uint8_t((index & 1) << 7 | c << 3)};
    buildADTSHeader(config, 2, auLength, out);
}

CRTPMediaContainer::~CRTPMediaContainer() = default;

void CRTPMediaContainer::InputPacket(const uint8_t* packet, int length)
{
    if (BeginPacket(packet, length))
        Append(Payload(packet), m_payloadLength);
}

bool CRTPMediaContainer::ParseRtpHeader(const uint8_t* packet, int length)
{
    if (!packet || length < 12 || (packet[0] >> 6) != 2)
        return false;
    const int csrc = packet[0] & 0x0F;
    int32_t extension = 0;
    if (packet[0] & 0x10) {
        if (length < 16 + 4 * csrc)
            return false;
        extension = int32_t(4 * readBE16(packet + 12 + 4 * csrc + 2) + 4);
    }
    const int32_t padding = (packet[0] & 0x20) ? packet[length - 1] : 0;
    m_timestamp = readBE32(packet + 4);
    const int32_t header = 12 + 4 * csrc + extension;
    const int32_t payload = length - header - padding;
    if (payload < 1)
        return false;
    m_headerLength = header;
    m_payloadLength = payload;
    const int32_t previous = m_sequence;
    m_sequence = int32_t(readBE16(packet + 2));
    if (m_discard && previous != 0 && (m_sequence - previous + 65536) % 65536 != 1)
        m_loss = true;
    return true;
}

void CRTPMediaContainer::ResetFrame()
{
    m_frame.reset();
}

bool CRTPMediaContainer::BeginPacket(const uint8_t* packet, int length)
{
    if (!ParseRtpHeader(packet, length)) {
        ResetFrame();
        return false;
    }
    if (m_oversized)
        return false;
    if (m_newFrame || !m_frame) {
        ResetFrame();
        m_frame.reset(new (std::nothrow) SPGrowBuffer);
        m_newFrame = false;
    }
    return m_frame != nullptr;
}

bool CRTPMediaContainer::Append(const uint8_t* data, int n)
{
    if (!m_frame)
        return false;
    if (n <= 0)
        return true;
    if (int64_t(m_frame->size()) + n > kMaxFrameBytes) {
        // A frame whose end never comes must not take all memory.
        ResetFrame();
        m_oversized = true;
        return false;
    }
    return m_frame->append(data, n, false) == kSPOk;
}

bool CRTPMediaContainer::DroppedForSize()
{
    if (!m_oversized)
        return false;
    m_oversized = false;
    m_loss = false;
    m_newFrame = true;
    return true;
}

bool CRTPMediaContainer::ReadyToClose(bool& result)
{
    result = true;
    if (DroppedForSize())
        return false;
    if (!m_frame) {
        result = false;
        return false;
    }
    ++m_frameCounter;
    if (m_discard && m_loss) {
        m_loss = false;
        m_newFrame = true;
        return false;
    }
    return true;
}

void CRTPMediaContainer::DescribeVideo(CESParser& parser, SP_FRAME_INFO& info) const
{
    FillFrame(info);
    parser.ParseFrame(info.frameptr, info.framedatalen, info);
    info.frametype = 1;
    info.framesubtype = parser.GetFrameType(info.frameptr, info.framedatalen);
    info.encodetype = parser.GetEncodeType();
    info.frameseq = m_frameCounter;
    info.deinterlace = m_deinterlace;
}

void CRTPMediaContainer::FillFrame(SP_FRAME_INFO& info) const
{
    info.macurchannel = uint8_t(m_channelId);
    info.streamtype = kRtpStreamType;
    info.framedatalen = m_frame->size();
    info.framebodylen = m_frame->size();
    info.frameptr = m_frame->data();
    info.bodyptr = m_frame->data();
}

void CRTPMediaContainer::Deliver(SP_FRAME_INFO& info)
{
    if (m_sink)
        m_sink->OnFrame(&info, nullptr);
}

// ---- H.264 ----

bool CRTPVideoH264Container::AppendUnit(const uint8_t* unit, int n)
{
    if (isSlice(unit[0]))
        m_hasSlice = true;
    return Append(kStartCode, 4) && Append(unit, n);
}

void CRTPVideoH264Container::InputPacket(const uint8_t* packet, int length)
{
    if (!BeginPacket(packet, length)) {
        if (!m_frame)
            m_hasSlice = false;  // the slices went with the frame
        return;
    }
    const uint8_t* p = Payload(packet);
    const int n = m_payloadLength;
    switch (p[0] & 0x1F) {
    case 28: {  // FU-A
        if (n < 2) {
            Invalid();
            m_hasSlice = false;
            return;
        }
        const uint8_t fu = p[1];
        if (fu & 0x80) {
            const uint8_t header = uint8_t((p[0] & 0xE0) | (fu & 0x1F));
            if (!AppendUnit(&header, 1))
                return;
        }
        Append(p + 2, n - 2);
        return;
    }
    case 24: {  // STAP-A: the units one by one, each behind its start code
        int at = 1;
        while (at < n) {
            const int size = at + 2 <= n ? int(readBE16(p + at)) : 0;
            if (size == 0 || at + 2 + size > n) {
                Invalid();
                m_hasSlice = false;
                return;
            }
            if (!AppendUnit(p + at + 2, size))
                return;
            at += 2 + size;
        }
        return;
    }
    default:
        AppendUnit(p, n);
        return;
    }
}

bool CRTPVideoH264Container::OnMarker()
{
    // Parameter sets or SEI without a picture join the next frame.
    if (!m_hasSlice && !m_oversized)
        return true;
    bool result = true;
    if (!ReadyToClose(result)) {
        m_hasSlice = false;
        return result;
    }
    SP_FRAME_INFO info{};
    DescribeVideo(m_parser, info);
    if (m_firstTimestamp == 0)
        m_firstTimestamp = m_timestamp;
    info.timestamp = int32_t((m_timestamp - m_firstTimestamp) / 90);
    Deliver(info);
    m_hasSlice = false;
    m_newFrame = true;
    return true;
}

// ---- MPEG-4 ----

bool CRTPVideoMpeg4Container::OnMarker()
{
    bool result = true;
    if (!ReadyToClose(result))
        return result;
    SP_FRAME_INFO info{};
    DescribeVideo(m_parser, info);
    Deliver(info);
    m_newFrame = true;
    return true;
}

// ---- JPEG ----

bool CRTPVideoJpegContainer::OnMarker()
{
    if (DroppedForSize())
        return true;
    if (!m_frame)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!findSof0(m_frame->data(), m_frame->size(), width, height))
        return false;  // the next packets are appended
    SP_FRAME_INFO info{};
    FillFrame(info);
    info.frametype = 1;
    info.framesubtype = 8;
    info.encodetype = 3;
    info.width = width;
    info.height = height;
    info.rate = m_frameRate;
    info.deinterlace = m_deinterlace;
    Deliver(info);
    m_newFrame = true;
    return true;
}

// ---- audio ----

CRTPAudioContainer::CRTPAudioContainer(int32_t encodeType, IFrameCallBack* sink)
    : CRTPMediaContainer(sink), m_encodeType(encodeType)
{
    m_perPacket = true;
}

void CRTPAudioContainer::InputPacket(const uint8_t* packet, int length)
{
    if (!BeginPacket(packet, length))
        return;
    const uint8_t* p = Payload(packet);
    const int n = m_payloadLength;
    if (m_encodeType == kAudioAac || m_encodeType == kAudioMpeg) {
        // Behind the AU header section, or the MPEG audio header.
        if (n < 4) {
            Invalid();
            return;
        }
        if (m_encodeType == kAudioAac) {
            uint8_t adts[7];
            BuildRtpAdtsHeader(adts, m_sampleRate, m_headerChannels, n - 4);
            if (!Append(adts, 7))
                return;
        }
        Append(p + 4, n - 4);
        return;
    }
    Append(p, n);
}

bool CRTPAudioContainer::OnPacketEnd(int32_t sampleRate, int32_t channels)
{
    bool result = true;
    if (!ReadyToClose(result))
        return result;
    if (m_firstTimestamp == 0)
        m_firstTimestamp = m_timestamp;
    SP_FRAME_INFO info{};
    FillFrame(info);
    info.frametype = 2;
    info.encodetype = m_encodeType;
    info.matotalchannels = uint8_t(m_channelCount);
    info.channels = channels;
    info.samplespersec = sampleRate;
    info.frameseq = m_frameCounter;
    info.timestamp =
        sampleRate > 0 ? int32_t(uint64_t(m_timestamp - m_firstTimestamp) * 1000 / uint64_t(sampleRate)) : 0;
    if (m_encodeType == kAudioPcm16) {
        if (info.framedatalen & 1)
            return false;  // the next packet's bytes complete the sample
        uint8_t* s = info.frameptr;
        for (int i = 0; i + 1 < info.framedatalen; i += 2)
            std::swap(s[i], s[i + 1]);
    }
    Deliver(info);
    m_newFrame = true;
    return true;
}

// ---- others ----

bool CRTPOthersContainer::OnMarker()
{
    bool result = true;
    if (!ReadyToClose(result))
        return result;
    SP_FRAME_INFO info{};
    FillFrame(info);
    info.frametype = 3;
    info.frameseq = m_frameCounter;
    Deliver(info);
    m_newFrame = true;
    return true;
}

} // namespace StreamParser
} // namespace Zolva
