#include "streampackage/rtppacket/RtpPacket.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "infra/memory/Packet.h"
#include "streampackage/rtppacket/RtpJpeg.h"
#include "streampackage/tool/AudioFrameDuration.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/H264Nal.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

enum : int32_t {
    kEncodeMpeg4 = 1,
    kEncodeH264 = 2,
    kEncodeJpeg = 3,
    kEncodeH264Alt = 4,
    kEncodeH265 = 12,
    kEncodePcm16 = 16,
    kEncodeAac = 26,
    kEncodeMpegAudio = 31,
};

// An AAC or MPEG audio payload must go out in one packet, and below this.
constexpr int64_t kMaxAudioPayload = 1500;

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}, {26, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {7, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCpp[] = {{2, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {33, 0, 0, 0, {}}, {38, 0, 0, 0, {}}, {21, 0, 0, 0, {}}};

uint32_t randomSsrc()
{
    static std::mt19937 generator{std::random_device{}()};
    return uint32_t(generator() % 32768);
}

bool isVideoEncode(int32_t e)
{
    return e == kEncodeH264Alt || e == kEncodeH264 || e == kEncodeMpeg4 || e == kEncodeJpeg || e == kEncodeH265;
}

// Audio encode types with their own counters; the others share the video's.
bool ownAudioCounters(int32_t e)
{
    return e == 14 || e == 7 || e == kEncodePcm16 || e == 22 || e == kEncodeAac || e == kEncodeMpegAudio;
}

// Start codes of an Annex B frame: positions from 0 while p < size - 3;
// `skipHeader` steps over the byte behind each code unseen.
void findStartCodes(const uint8_t* data, size_t size, bool skipHeader, std::vector<uint32_t>& positions)
{
    positions.clear();
    for (size_t p = 0; p + 3 < size;) {
        const size_t code = startCodeAt(data, size, p);
        if (!code) {
            ++p;
            continue;
        }
        positions.push_back(uint32_t(p));
        p += code + (skipHeader ? 1 : 0);
    }
}

}  // namespace

CRtpPacket::CRtpPacket(int32_t type, const SGCreateParam* param)
    : CPackage(type, param), m_videoSsrc(randomSsrc()), m_audioSsrc(randomSsrc())
{
}

CRtpPacket::~CRtpPacket()
{
    if (m_buffer)
        m_free(m_buffer);
}

int CRtpPacket::PackageBegin(const SGPackageParam* param, Memory::CPacket*)
{
    return param ? kSGOk : kSGBadFrame;
}

int CRtpPacket::PackageEnd(const SGPackageParam* param, Memory::CPacket*)
{
    return param ? kSGOk : kSGBadFrame;
}

bool CRtpPacket::IsSupported(const SGFrameInfo* info)
{
    if (!info)
        return false;
    if (info->frame_type == 1)
        return isVideoEncode(info->encode_type);
    return info->frame_type == 2;
}

int CRtpPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, 4, kAudioC, 5, list, count, __FILE__, __LINE__);
}

int CRtpPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCpp, 4, kAudioCpp, 5, list, count, __FILE__, __LINE__);
}

int CRtpPacket::SetExtensionData(const uint8_t* data, int32_t length)
{
    if (!data) {
        m_extension.clear();
        m_hasExtension = false;
        return kSGOk;
    }
    if (m_hasExtension && data == m_extension.data())
        return kSGOk;
    // The header's length field counts 32-bit words in 16 bits.
    if (length < 0 || length > 4 * 65535)
        return kSGBadFrame;
    m_extension.assign(data, data + length);
    m_hasExtension = length > 0;
    return kSGOk;
}

int CRtpPacket::GetExtensionData(uint8_t** data, int32_t* length)
{
    if (data)
        *data = m_hasExtension ? m_extension.data() : nullptr;
    if (length)
        *length = m_hasExtension ? int32_t(m_extension.size()) : 0;
    return kSGOk;
}

bool CRtpPacket::SetCustomData(const uint8_t* data, int32_t length)
{
    if (!data || int8_t(uint8_t(length)) < 0)
        return false;
    if (data != m_custom.data() || m_custom.empty())
        m_custom.assign(data, data + uint8_t(length));
    return true;
}

bool CRtpPacket::SetAudioCustomData(const uint8_t* data, int32_t length)
{
    if (length < 0 || length > 4 || (!data && length > 0))
        return false;
    if (data != m_audioCustom.data() || m_audioCustom.empty())
        m_audioCustom.assign(data, data + length);
    return true;
}

bool CRtpPacket::SetOption(const char* name, int64_t value)
{
    if (!name)
        return true;
    const uint32_t v = uint32_t(uint64_t(value));
    if (strcmp(name, "max_rtp_packet_length") == 0) {
        // A longer packet would go out behind a wrapped length, and the
        // receiver would lose the framing of everything after it.
        if (value < 0 || value > kMaxPacketLimit)
            return false;
        m_maxPacket = v;
    } else if (strcmp(name, "rtp_sequence_number") == 0) {
        m_videoSequence = uint16_t(v);
    } else if (strcmp(name, "rtp_timestamp") == 0) {
        m_initialVideoTimestamp = v;
    } else if (strcmp(name, "rtp_ssrc") == 0) {
        m_videoSsrc = v;
    } else if (strcmp(name, "rtp_audio_sample") == 0) {
        m_audioSampleRate = v;
        m_audioGranularity = v / 1000;
        if (v % 1000 != 0)
            printf("[StreamPackage] [WARN] AuidoSample is not multiple of 1000! May cause out-sync!\n");
    } else if (strcmp(name, "rtp_payload_type") == 0) {
        m_videoPayloadType = v;
    } else if (strcmp(name, "rtp_packet_output_all_flag") == 0) {
        m_outputAll = v;
    } else if (strcmp(name, "rtp_audio_payload_type") == 0) {
        m_audioPayloadType = v;
    }
    return true;
}

void CRtpPacket::GetOption(const char* name, int64_t* value) const
{
    if (!name || !value)
        return;
    if (strcmp(name, "max_rtp_packet_length") == 0)
        *value = int64_t(int32_t(maxPacket()));
    else if (strcmp(name, "rtp_sequence_number") == 0)
        *value = m_videoSequence;
    else if (strcmp(name, "rtp_timestamp") == 0)
        *value = m_initialVideoTimestamp;
    else if (strcmp(name, "rtp_ssrc") == 0)
        *value = m_videoSsrc;
    else if (strcmp(name, "rtp_audio_sample") == 0)
        *value = m_audioSampleRate;
    else if (strcmp(name, "rtp_payload_type") == 0)
        *value = m_videoPayloadType;
    else if (strcmp(name, "rtp_packet_output_all_flag") == 0)
        *value = m_outputAll;
    else if (strcmp(name, "rtp_audio_payload_type") == 0)
        *value = m_audioPayloadType;
}

int CRtpPacket::InputData(SGFrameInfo* info)
{
    if (!m_buffer && info && info->frame_pointer && info->frame_size != 0) {
        m_buffer = m_allocate(kOutputSize);
        if (!m_buffer)
            return kSGNoMemory;
    }
    return pack(info, m_buffer, kOutputSize);
}

int CRtpPacket::InputData(SGFrameInfo* info, Memory::CPacket* packet)
{
    if (!packet || !packet->getBuffer())
        return kSGBadFrame;
    const int result = pack(info, packet->getBuffer(), packet->capacity());
    packet->resize(m_frameLength);
    return result;
}

int CRtpPacket::pack(SGFrameInfo* info, uint8_t* area, size_t capacity)
{
    m_frameLength = 0;
    m_lengths.clear();
    if (!info || !info->frame_pointer || info->frame_size == 0)
        return kSGBadFrame;
    // A negative size would read far past the frame.
    if (info->frame_size < 0)
        return kSGBadFrame;
    if (!IsSupported(info))
        return kSGRefused;
    m_out = area;
    m_capacity = capacity;
    // The packets of a frame refused part-way are never delivered: their
    // sequence numbers are taken back, or the receiver would count them lost.
    const uint16_t videoSequence = m_videoSequence;
    const uint16_t audioSequence = m_audioSequence;
    int result = kSGOk;
    if (info->frame_type == 1)
        result = packVideo(info);
    else if (info->frame_type == 2)
        result = packAudio(info);
    if (result != kSGOk) {
        m_videoSequence = videoSequence;
        m_audioSequence = audioSequence;
        m_frameLength = 0;
        m_lengths.clear();
        return result;
    }
    deliverFrame();
    return kSGOk;
}

void CRtpPacket::videoClock(SGFrameInfo* info)
{
    if (m_videoFrames == 0) {
        if (m_audioFrames != 0 && m_audioGranularity != 0)
            m_initialVideoTimestamp = (m_audioTimestamp / m_audioGranularity) * 90;
        m_videoTimestamp = m_initialVideoTimestamp;
        return;
    }
    const uint32_t fps = info->frame_rate > 0 ? uint32_t(info->frame_rate) : 25;
    m_frameRate = fps;
    int64_t step = 0;
    if (info->timestamp == 0) {
        const double d = 1000.0 / fps;
        m_videoRemainder += d - std::trunc(d);
        step = int64_t(std::trunc(d)) + int64_t(std::trunc(m_videoRemainder));
        m_videoRemainder -= std::trunc(m_videoRemainder);
        info->timestamp = uint32_t(m_lastVideoTimestamp + step);
    } else {
        step = int32_t(info->timestamp - m_lastVideoTimestamp);
        if (step < 0 && uint64_t(step + 65536) < 2000 / fps)
            step += 65536;
    }
    m_videoTimestamp += uint32_t(step * 90);
}

void CRtpPacket::audioClock(SGFrameInfo* info, double duration)
{
    if (m_audioFrames == 0) {
        if (m_videoFrames != 0)
            m_initialAudioTimestamp = (m_videoTimestamp / 90) * m_audioGranularity;
        m_audioTimestamp = m_initialAudioTimestamp;
        return;
    }
    int64_t step = 0;
    if (info->timestamp == 0) {
        const double d = m_previousAudioDuration;
        m_audioRemainder += d - std::trunc(d);
        step = int64_t(std::trunc(d)) + int64_t(std::trunc(m_audioRemainder));
        m_audioRemainder -= std::trunc(m_audioRemainder);
        info->timestamp = uint32_t(m_lastAudioTimestamp + step);
    } else {
        step = int32_t(info->timestamp - m_lastAudioTimestamp);
        if (step < 0 && double(step + 65536) < 2 * duration)
            step += 65536;
    }
    m_audioTimestamp += uint32_t(step * int64_t(m_audioGranularity));
}

int CRtpPacket::packVideo(SGFrameInfo* info)
{
    videoClock(info);
    int result = kSGBadFrame;
    switch (info->encode_type) {
    case kEncodeH264:
    case kEncodeH264Alt: result = H264MultiRtpEncodeVideo(info); break;
    case kEncodeH265: result = H265MultiRtpEncodeVideo(info); break;
    case kEncodeMpeg4: result = CommonMultiRtpEncode(info, videoChannel()); break;
    case kEncodeJpeg: result = JPEGMultiRtpEncodeVideo(info); break;
    default: break;
    }
    m_lastVideoTimestamp = info->timestamp;
    ++m_videoFrames;
    return result;
}

int CRtpPacket::packAudio(SGFrameInfo* info)
{
    if (m_audioSampleRate == 0 || m_audioGranularity == 0) {
        printf("[StreamPackage] [ERROR] AudioSample(%d), AudioGranularity(%d) should not be 0.\n",
               int(m_audioSampleRate), int(m_audioGranularity));
        return kSGBadFrame;
    }
    const double duration = GetAudioFrameDuration(info);
    audioClock(info, duration);
    int result = kSGOk;
    if (info->encode_type == kEncodePcm16 && (info->frame_size & 1)) {
        result = kSGBadFrame;
    } else {
        if (info->encode_type == kEncodePcm16) {
            uint8_t* p = info->frame_pointer;
            for (int32_t i = 0; i + 1 < info->frame_size; i += 2)
                std::swap(p[i], p[i + 1]);
        }
        result = CommonMultiRtpEncode(info, audioChannel(info->encode_type));
    }
    m_lastAudioTimestamp = info->timestamp;
    m_previousAudioDuration = duration;
    ++m_audioFrames;
    return result;
}

CRtpPacket::Channel CRtpPacket::videoChannel()
{
    return Channel{&m_videoSequence, m_videoTimestamp, m_videoSsrc, m_videoPayloadType, &m_custom};
}

CRtpPacket::Channel CRtpPacket::audioChannel(int32_t encodeType)
{
    if (ownAudioCounters(encodeType))
        return Channel{&m_audioSequence, m_audioTimestamp, m_audioSsrc, m_audioPayloadType, &m_audioCustom};
    Channel c = videoChannel();
    c.prefix = &m_audioCustom;
    return c;
}

uint32_t CRtpPacket::headerLength() const
{
    return m_hasExtension ? 16 + 4 * uint32_t((m_extension.size() + 3) / 4) : 12;
}

int64_t CRtpPacket::roomAlwaysLength(const Channel& channel) const
{
    return int64_t(maxPacket()) - 2 - int64_t(channel.prefix->size());
}

int64_t CRtpPacket::roomLengthWithPrefix(const Channel& channel) const
{
    const int64_t c = int64_t(channel.prefix->size());
    return c > 0 ? int64_t(maxPacket()) - c - 2 : int64_t(maxPacket());
}

uint8_t* CRtpPacket::openPacket(const Channel& channel, bool lengthSlot, size_t rtpLength, bool marker)
{
    const size_t prefix = channel.prefix->size();
    const size_t total = prefix + (lengthSlot ? 2 : 0) + rtpLength;
    const size_t header = headerLength();
    if (rtpLength < header || (lengthSlot && rtpLength > 0xFFFF) || !m_out || m_capacity < m_frameLength ||
        m_capacity - m_frameLength < total)
        return nullptr;
    uint8_t* p = m_out + m_frameLength;
    if (prefix)
        std::memcpy(p, channel.prefix->data(), prefix);
    p += prefix;
    if (lengthSlot) {
        writeBE16(p, uint16_t(rtpLength));
        p += 2;
    }
    *channel.sequence = uint16_t(*channel.sequence + 1);
    p[0] = uint8_t(0x80 | (m_hasExtension ? 0x10 : 0));
    p[1] = uint8_t((marker ? 0x80 : 0) | (channel.payloadType & 0x7F));
    writeBE16(p + 2, *channel.sequence);
    writeBE32(p + 4, channel.timestamp);
    writeBE32(p + 8, channel.ssrc);
    if (m_hasExtension) {
        // The profile-defined field and the padding to the word are 0.
        std::memset(p + 12, 0, header - 12);
        writeBE16(p + 14, uint16_t((m_extension.size() + 3) / 4));
        std::memcpy(p + 16, m_extension.data(), m_extension.size());
    }
    m_frameLength += total;
    m_lengths.push_back(uint32_t(total));
    return p + header;
}

int CRtpPacket::H264MultiRtpEncodeVideo(const SGFrameInfo* info)
{
    const Channel channel = videoChannel();
    const uint8_t* data = info->frame_pointer;
    const size_t size = size_t(info->frame_size);
    const int64_t room = roomAlwaysLength(channel);
    const int64_t header = headerLength();
    findStartCodes(data, size, true, m_nalPositions);

    struct Unit {
        size_t start;
        size_t length;
    };
    std::vector<Unit> units;
    if (m_nalPositions.empty()) {
        units.push_back({0, size});
    } else {
        for (size_t i = 0; i < m_nalPositions.size(); ++i) {
            const size_t at = m_nalPositions[i];
            const size_t start = at + startCodeAt(data, size, at);
            const size_t end = i + 1 < m_nalPositions.size() ? m_nalPositions[i + 1] : size;
            if (end > start)
                units.push_back({start, end - start});
        }
    }
    for (size_t u = 0; u < units.size(); ++u) {
        const bool lastUnit = u + 1 == units.size();
        const uint8_t* nal = data + units[u].start;
        const size_t length = units[u].length;
        // A unit that does not fit goes out as FU-A fragments, whatever the
        // frame's kind: pieces without FU headers would each be taken for a
        // NAL unit of their own.
        if (header + int64_t(length) <= room) {
            uint8_t* p = openPacket(channel, true, size_t(header) + length, lastUnit);
            if (!p)
                return kSGNoMemory;
            std::memcpy(p, nal, length);
            continue;
        }
        const int64_t piece = room - header - 2;
        if (piece < 1)
            return kSGNoMemory;
        const uint8_t indicator = uint8_t((nal[0] & 0xE0) | 28);
        const uint8_t type = uint8_t(nal[0] & 0x1F);
        size_t at = 1;
        bool first = true;
        while (at < length) {
            const size_t rest = length - at;
            const bool end = int64_t(rest) <= piece;
            const size_t n = end ? rest : size_t(piece);
            uint8_t* p = openPacket(channel, true, size_t(header) + 2 + n, end && lastUnit);
            if (!p)
                return kSGNoMemory;
            p[0] = indicator;
            p[1] = uint8_t(type | (first ? 0x80 : 0) | (end ? 0x40 : 0));
            std::memcpy(p + 2, nal + at, n);
            at += n;
            first = false;
        }
    }
    return kSGOk;
}

int CRtpPacket::H265MultiRtpEncodeVideo(const SGFrameInfo* info)
{
    const Channel channel = videoChannel();
    const uint8_t* data = info->frame_pointer;
    const size_t size = size_t(info->frame_size);
    const bool slot = !channel.prefix->empty();
    const int64_t header = headerLength();
    const int64_t room = roomLengthWithPrefix(channel) - header;
    findStartCodes(data, size, false, m_nalPositions);

    // The last unit that has a header carries the marker on its last packet.
    size_t lastUnit = m_nalPositions.size();
    for (size_t i = 0; i < m_nalPositions.size(); ++i) {
        const size_t start = m_nalPositions[i] + startCodeAt(data, size, m_nalPositions[i]);
        const size_t end = i + 1 < m_nalPositions.size() ? m_nalPositions[i + 1] : size;
        if (end >= start + 2)
            lastUnit = i;
    }
    for (size_t i = 0; i < m_nalPositions.size(); ++i) {
        const size_t start = m_nalPositions[i] + startCodeAt(data, size, m_nalPositions[i]);
        const size_t end = i + 1 < m_nalPositions.size() ? m_nalPositions[i + 1] : size;
        if (end < start + 2)
            continue;  // no NAL unit header behind this start code
        const uint8_t* nal = data + start;
        const size_t length = end - start;
        const bool last = i == lastUnit;
        if (int64_t(length) <= room) {
            uint8_t* p = openPacket(channel, slot, size_t(header) + length, last);
            if (!p)
                return kSGNoMemory;
            std::memcpy(p, nal, length);
            continue;
        }
        const int64_t piece = room - 3;
        if (piece < 1)
            return kSGNoMemory;
        const uint8_t b0 = uint8_t((nal[0] & 0x81) | 0x62);
        const uint8_t type = uint8_t((nal[0] >> 1) & 0x3F);
        size_t at = 2;
        bool first = true;
        while (at < length) {
            const size_t rest = length - at;
            const bool end = int64_t(rest) <= piece;
            const size_t n = end ? rest : size_t(piece);
            uint8_t* p = openPacket(channel, slot, size_t(header) + 3 + n, end && last);
            if (!p)
                return kSGNoMemory;
            p[0] = b0;
            p[1] = nal[1];
            p[2] = uint8_t(type | (first ? 0x80 : 0) | (end ? 0x40 : 0));
            std::memcpy(p + 3, nal + at, n);
            at += n;
            first = false;
        }
    }
    return kSGOk;
}

int CRtpPacket::CommonMultiRtpEncode(const SGFrameInfo* info, const Channel& channel)
{
    const uint8_t* data = info->frame_pointer;
    size_t length = size_t(info->frame_size);
    uint8_t head[4] = {0, 0, 0, 0};
    size_t headLength = 0;
    const bool audio = info->frame_type == 2;
    if (audio && info->encode_type == kEncodeAac) {
        if (length < 7)
            return kSGBadFrame;  // not even an ADTS header
        const size_t au = length - 7;
        head[1] = 0x10;
        head[2] = uint8_t(au >> 5);
        head[3] = uint8_t((au & 0x1F) << 3);
        headLength = 4;
        data += 7;
        length = au;
    } else if (audio && info->encode_type == kEncodeMpegAudio) {
        headLength = 4;
    }
    const int64_t header = headerLength();
    const int64_t room = roomAlwaysLength(channel) - header;
    if (headLength) {
        // The payload format carries one frame per packet.
        const int64_t payload = int64_t(headLength + length);
        if (payload >= kMaxAudioPayload || payload > room)
            return kSGNoMemory;
        uint8_t* p = openPacket(channel, true, size_t(header + payload), true);
        if (!p)
            return kSGNoMemory;
        std::memcpy(p, head, headLength);
        std::memcpy(p + headLength, data, length);
        return kSGOk;
    }
    if (room < 1)
        return kSGNoMemory;
    for (size_t at = 0; at < length;) {
        const size_t rest = length - at;
        const bool end = int64_t(rest) <= room;
        const size_t n = end ? rest : size_t(room);
        uint8_t* p = openPacket(channel, true, size_t(header) + n, end);
        if (!p)
            return kSGNoMemory;
        std::memcpy(p, data + at, n);
        at += n;
    }
    return kSGOk;
}

int CRtpPacket::JPEGMultiRtpEncodeVideo(SGFrameInfo* info)
{
    if (!info || !info->frame_pointer || !m_out)
        return kSGBadFrame;
    JPEG_MAIN_HEADER main{};
    JPEG_RESTART_HEADER restart{};
    JPEG_QTableHeader tables{};
    const int offset = CRTPPacketJPEG::parse(info->frame_pointer, info->frame_size, &main, &restart, &tables);
    if (offset < 0) {
        SP_LOG(kLogError, "parse JPEG frame failed.\n");
        return kSGBadFrame;
    }
    const Channel channel = videoChannel();
    const bool slot = !channel.prefix->empty();
    const int64_t header = headerLength();
    const int64_t room = roomLengthWithPrefix(channel);
    const bool hasRestart = restart.restart_count == 0x3FFF;
    const bool hasTables = tables.length != 0;
    main.type = hasRestart ? 65 : 1;
    main.q = hasTables ? 128 : 0;
    if (main.width == 0 || main.height == 0) {
        SP_LOG(kLogDebug, "Didnot get WIDTH and HEIGHT in JPEG frame, get it from SGFrameInfo.\n");
        main.width = uint8_t(info->width / 8);
        main.height = uint8_t(info->height / 8);
    }
    const int64_t fixed = header + 8 + (hasRestart ? 4 : 0);
    if (room - fixed < 1)
        return kSGNoMemory;  // no packet would carry scan data
    const uint8_t* scan = info->frame_pointer + offset;
    const size_t scanLength = size_t(info->frame_size - offset);
    const size_t packetTotal = channel.prefix->size() + (slot ? 2 : 0) + size_t(room);
    size_t sent = 0;
    for (bool first = true; sent < scanLength; first = false) {
        if (m_capacity < m_frameLength || m_capacity - m_frameLength < packetTotal) {
            SP_LOG(kLogError, "Buffer size is not enough to hold the JPEG frame.\n");
            return kSGBadFrame;
        }
        const int64_t tableBytes = first && hasTables ? 4 + int64_t(tables.length) : 0;
        const int64_t space = room - fixed - tableBytes;
        if (space < 0) {
            SP_LOG(kLogError, "buf is not enough to hold JPEG_QTableHeader. actual:%d, need:%d.\n",
                   int(room - fixed), int(tableBytes));
            return kSGBadFrame;
        }
        const size_t rest = scanLength - sent;
        const size_t n = int64_t(rest) <= space ? rest : size_t(space);
        const size_t rtpLength = size_t(fixed + tableBytes) + n;
        uint8_t* p = openPacket(channel, slot, rtpLength, n == rest);
        if (!p)
            return kSGBadFrame;
        main.fragment_offset = uint32_t(sent) & 0xFFFFFF;
        uint8_t* end = p + (rtpLength - size_t(header));
        int w = CRTPPacketJPEG::packet_JPEG_MAIN_HEADER(p, int(end - p), main);
        if (w < 0)
            return kSGBadFrame;
        p += w;
        if (hasRestart) {
            w = CRTPPacketJPEG::packet_JPEG_RESTART_HEADER(p, int(end - p), restart);
            if (w < 0)
                return kSGBadFrame;
            p += w;
        }
        if (tableBytes) {
            w = CRTPPacketJPEG::packet_JPEG_QTableHeader(p, int(end - p), tables);
            if (w < 0)
                return kSGBadFrame;
            p += w;
        }
        std::memcpy(p, scan + sent, n);
        sent += n;
    }
    return kSGOk;
}

void CRtpPacket::deliverFrame()
{
    if (m_frameLength == 0)
        return;
    SGOutputInfo out{};
    out.offset_type = kSGOffsetAppend;
    if (m_outputAll == 1) {
        out.data = m_out;
        out.length = uint32_t(m_frameLength);
        deliver(out);
        return;
    }
    uint8_t* p = m_out;
    for (uint32_t length : m_lengths) {
        SGOutputInfo piece{};
        piece.offset_type = kSGOffsetAppend;
        piece.data = p;
        piece.length = length;
        deliver(piece);
        p += length;
    }
}

}  // namespace StreamPackage
}  // namespace Zolva
