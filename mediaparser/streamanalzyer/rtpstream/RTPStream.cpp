#include "mediaparser/streamanalzyer/rtpstream/RTPStream.h"

#include <cstring>
#include <new>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/rtpstream/RTPMediaContainer.h"

namespace Zolva {
namespace StreamParser {

namespace {

bool isAudioEncode(int32_t e)
{
    return (e >= 7 && e <= 16) || e == 22 || (e >= 25 && e <= 33) || e == 48;
}

} // namespace

CRTPStream::CRTPStream() = default;

CRTPStream::~CRTPStream()
{
    m_video.reset();
    m_audio.reset();
}

CRTPMediaContainer* CRTPStream::CreateContainer(int32_t encodeType)
{
    switch (encodeType) {
    case 1:
        return new (std::nothrow) CRTPVideoMpeg4Container;
    case 2:
    case 4:
        return new (std::nothrow) CRTPVideoH264Container;
    case 3:
        return new (std::nothrow) CRTPVideoJpegContainer;
    default:
        if (isAudioEncode(encodeType))
            return new (std::nothrow) CRTPAudioContainer(encodeType);
        return new (std::nothrow) CRTPOthersContainer;
    }
}

int CRTPStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || data->size() < 12)
        return kSPBadParam;
    const int length = data->size();
    const uint8_t* packet = data->getPointer(0, length);
    if (!packet || (packet[0] >> 6) != 2)
        return kSPBadParam;
    const int32_t type = packet[1] & 0x7F;
    const bool marker = packet[1] & 0x80;
    if (type == m_videoPayloadType) {
        if (!m_video)
            return kSPBadParam;
        m_video->SetSink(sink);
        m_video->InputPacket(packet, length);
        if (marker)
            m_video->OnMarker();
        return kSPOk;
    }
    if (type != m_audioPayloadType || !m_audio)
        return kSPBadParam;
    m_audio->SetSink(sink);
    m_audio->SetSampleRate(m_audioSampleRate);
    m_audio->SetAudioChannels(m_audioChannels);
    m_audio->InputPacket(packet, length);
    if (m_audio->PerPacketDelivery() || marker)
        m_audio->OnPacketEnd(m_audioSampleRate, m_audioChannels);
    return kSPOk;
}

bool CRTPStream::SetOption(const char* name, int64_t value)
{
    if (!name)
        return true;
    const int32_t v = int32_t(uint32_t(uint64_t(value)));
    // The settings of the containers that exist now, audio first.
    auto both = [&](auto set) {
        if (m_audio)
            set(*m_audio);
        if (m_video)
            set(*m_video);
    };
    if (strcmp(name, "rtp_encode_type") == 0) {
        m_video.reset();
        m_videoEncodeType = v;
        m_video.reset(CreateContainer(v));
    } else if (strcmp(name, "rtp_audio_encode_type") == 0) {
        m_audio.reset();
        m_audioEncodeType = v;
        m_audio.reset(CreateContainer(v));
    } else if (strcmp(name, "rtp_payload_type") == 0) {
        m_videoPayloadType = v;
    } else if (strcmp(name, "rtp_audio_payload_type") == 0) {
        m_audioPayloadType = v;
    } else if (strcmp(name, "rtp_audio_sample") == 0) {
        m_audioSampleRate = v;
    } else if (strcmp(name, "rtp_audio_channels") == 0) {
        m_audioChannels = v;
    } else if (strcmp(name, "rtp_channel_count") == 0) {
        both([&](CRTPMediaContainer& c) { c.m_channelCount = v; });
    } else if (strcmp(name, "rtp_channel_id") == 0) {
        both([&](CRTPMediaContainer& c) { c.m_channelId = v; });
    } else if (strcmp(name, "rtp_discard_flag") == 0) {
        both([&](CRTPMediaContainer& c) { c.m_discard = value != 0; });
    } else if (strcmp(name, "rtp_deinter_lace") == 0) {
        if (m_video)
            m_video->m_deinterlace = v;
    } else if (strcmp(name, "rtp_frame_rate") == 0) {
        if (m_video)
            m_video->m_frameRate = v;
    }
    return true;
}

bool CRTPStream::GetParam(const char* name, int64_t* value)
{
    if (!name || !value)
        return true;
    CRTPMediaContainer* either = m_video ? m_video.get() : m_audio.get();
    if (strcmp(name, "rtp_encode_type") == 0)
        *value = m_videoEncodeType;
    else if (strcmp(name, "rtp_audio_encode_type") == 0)
        *value = m_audioEncodeType;
    else if (strcmp(name, "rtp_payload_type") == 0)
        *value = m_videoPayloadType;
    else if (strcmp(name, "rtp_audio_payload_type") == 0)
        *value = m_audioPayloadType;
    else if (strcmp(name, "rtp_audio_sample") == 0)
        *value = m_audioSampleRate;
    else if (strcmp(name, "rtp_audio_channels") == 0)
        *value = m_audioChannels;
    else if (strcmp(name, "rtp_channel_count") == 0 && either)
        *value = either->m_channelCount;
    else if (strcmp(name, "rtp_channel_id") == 0 && either)
        *value = either->m_channelId;
    else if (strcmp(name, "rtp_discard_flag") == 0 && either)
        *value = either->m_discard ? 1 : 0;
    else if (strcmp(name, "rtp_deinter_lace") == 0 && m_video)
        *value = m_video->m_deinterlace;
    else if (strcmp(name, "rtp_frame_rate") == 0 && m_video)
        *value = m_video->m_frameRate;
    return true;
}

} // namespace StreamParser
} // namespace Zolva
