// CRtpPacket: the RTP writer (writer type 9, "rtp"). Cuts each frame into
// RTP packets: H.264 as single NAL unit packets or FU-A fragments, H.265 as
// single NAL unit packets or fragmentation units, JPEG with the RFC 2435
// headers, MPEG-4 video and audio by plain cutting (AAC with an AU header
// section, MPEG audio with its 4-byte header). Every packet may be preceded
// by the caller's prefix bytes and a 2-byte big-endian length.
//
// The packets are built in a 3 MiB buffer of the writer's own, or in the
// caller's packet within its capacity, and handed to the output callback one
// by one or all together. One thread at a time; options between frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class CRtpPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 9;
    static constexpr uint32_t kOutputSize = 3145728;
    static constexpr uint32_t kDefaultMaxPacket = 1000;
    // The 2-byte length in front of a packet counts the RTP bytes behind it,
    // 65535 at most: with it the whole delivery may take two bytes more.
    static constexpr uint32_t kMaxPacketLimit = 2 + 0xFFFF;

    explicit CRtpPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr);
    ~CRtpPacket() override;
    CRtpPacket(const CRtpPacket&) = delete;
    CRtpPacket& operator=(const CRtpPacket&) = delete;

    int Init() override { return kSGOk; }
    int Reset() override { return kSGOk; }
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0; 3 bad input; 4 a frame that does not fit its packets or the output
    // area; 5 refused.
    int InputData(SGFrameInfo* info) override;
    int InputData(SGFrameInfo* info, Memory::CPacket* packet) override;
    int SetExtensionData(const uint8_t* data, int32_t length) override;
    int GetExtensionData(uint8_t** data, int32_t* length) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

    // The integer options by key ("max_rtp_packet_length", "rtp_ssrc", ...);
    // a key not known is ignored. False, with the setting unchanged, for a
    // maximum packet length above kMaxPacketLimit (or negative). GetOption
    // leaves `value` alone for a key not known.
    bool SetOption(const char* name, int64_t value);
    void GetOption(const char* name, int64_t* value) const;
    // Prefix bytes in front of every video packet: 0..127 bytes, not null.
    bool SetCustomData(const uint8_t* data, int32_t length);
    // Prefix bytes in front of every audio packet: 0..4 bytes.
    bool SetAudioCustomData(const uint8_t* data, int32_t length);

    // The JPEG path: cuts the scan data of the frame into packets.
    int JPEGMultiRtpEncodeVideo(SGFrameInfo* info);

private:
    // Counters, payload type and prefix of one kind of packets.
    struct Channel {
        uint16_t* sequence;
        uint32_t timestamp;
        uint32_t ssrc;
        uint32_t payloadType;
        const std::vector<uint8_t>* prefix;
    };

    int pack(SGFrameInfo* info, uint8_t* area, size_t capacity);
    int packVideo(SGFrameInfo* info);
    int packAudio(SGFrameInfo* info);
    void videoClock(SGFrameInfo* info);
    void audioClock(SGFrameInfo* info, double duration);

    int H264MultiRtpEncodeVideo(const SGFrameInfo* info);
    int H265MultiRtpEncodeVideo(const SGFrameInfo* info);
    int CommonMultiRtpEncode(const SGFrameInfo* info, const Channel& channel);

    Channel videoChannel();
    Channel audioChannel(int32_t encodeType);
    uint32_t maxPacket() const { return m_maxPacket ? m_maxPacket : kDefaultMaxPacket; }
    // Bytes of the RTP header with the extension, if any.
    uint32_t headerLength() const;
    // Largest RTP packet: with the 2-byte length always written, or only
    // when prefix bytes are (H.265, JPEG). Negative when nothing fits.
    int64_t roomAlwaysLength(const Channel& channel) const;
    int64_t roomLengthWithPrefix(const Channel& channel) const;
    // Starts a packet of `rtpLength` bytes (header included): prefix, the
    // 2-byte length when `lengthSlot`, and the RTP header. Returns where the
    // payload goes, or null when the packet does not fit the output area.
    uint8_t* openPacket(const Channel& channel, bool lengthSlot, size_t rtpLength, bool marker);
    void deliverFrame();

    uint8_t* m_out = nullptr;      // where this frame's output begins
    size_t m_capacity = 0;         // bytes available from m_out on
    size_t m_frameLength = 0;
    uint8_t* m_buffer = nullptr;   // own buffer, at the first frame
    std::vector<uint32_t> m_lengths;
    std::vector<uint32_t> m_nalPositions;

    uint16_t m_videoSequence = 0;
    uint16_t m_audioSequence = 0;
    uint32_t m_videoTimestamp = 0;
    uint32_t m_audioTimestamp = 0;
    uint32_t m_videoSsrc;
    uint32_t m_audioSsrc;
    uint32_t m_frameRate = 25;
    uint32_t m_audioSampleRate = 0;
    uint32_t m_audioGranularity = 0;
    uint32_t m_initialVideoTimestamp = 0;
    uint32_t m_initialAudioTimestamp = 0;
    uint32_t m_videoFrames = 0;
    uint32_t m_audioFrames = 0;
    double m_previousAudioDuration = 0;
    double m_audioRemainder = 0;
    double m_videoRemainder = 0;
    uint32_t m_lastVideoTimestamp = 0;
    uint32_t m_lastAudioTimestamp = 0;
    uint32_t m_videoPayloadType = 0;
    uint32_t m_outputAll = 0;
    uint32_t m_audioPayloadType = 0;
    std::vector<uint8_t> m_extension;
    bool m_hasExtension = false;
    uint32_t m_maxPacket = 0;
    std::vector<uint8_t> m_custom;
    std::vector<uint8_t> m_audioCustom;
};

}  // namespace StreamPackage
}  // namespace Zolva
