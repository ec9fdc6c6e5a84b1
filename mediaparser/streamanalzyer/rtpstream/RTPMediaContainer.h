// Payload containers of the RTP stream reader: each checks an RTP packet's
// header, strips it, collects the payloads of one frame in a growable
// buffer and hands the frame to the sink when it is complete (video at the
// marker bit, audio with every packet). The frame handed out points into
// the buffer, which stays valid until the next packet starts a new frame.
//
// Driven by the reader's thread only; no locks.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

class IFrameCallBack;
class SPGrowBuffer;

class CRTPMediaContainer {
public:
    // A frame that grows beyond this without being closed is dropped.
    static constexpr int kMaxFrameBytes = 16 * 1024 * 1024;

    explicit CRTPMediaContainer(IFrameCallBack* sink = nullptr) : m_sink(sink) {}
    virtual ~CRTPMediaContainer();
    CRTPMediaContainer(const CRTPMediaContainer&) = delete;
    CRTPMediaContainer& operator=(const CRTPMediaContainer&) = delete;

    // Appends the payload (the MPEG-4, JPEG and others containers).
    virtual void InputPacket(const uint8_t* packet, int length);
    virtual bool OnPacketEnd(int32_t sampleRate, int32_t channels) { return true; }
    virtual bool OnMarker() { return true; }
    virtual void SetAudioChannels(int32_t) {}
    virtual int32_t GetAudioChannels() { return 0; }

    bool ParseRtpHeader(const uint8_t* packet, int length);
    void ResetFrame();

    void SetSink(IFrameCallBack* sink) { m_sink = sink; }
    void SetSampleRate(int32_t rate) { m_sampleRate = rate; }
    bool PerPacketDelivery() const { return m_perPacket; }

    int32_t m_channelCount = 0;
    int32_t m_channelId = 0;
    int32_t m_deinterlace = 0;
    int32_t m_frameRate = 0;
    bool m_discard = false;

protected:
    // Header check and the start of a new frame buffer when the last one was
    // closed; false when the packet is to be ignored (its frame is lost, or
    // was dropped for its size).
    bool BeginPacket(const uint8_t* packet, int length);
    // An invalid payload: the frame being assembled is lost.
    void Invalid() { ResetFrame(); }
    // Appends to the frame; a frame that would grow past the cap is dropped
    // and the rest of its packets ignored. False when nothing was appended.
    bool Append(const uint8_t* data, int n);
    // At the end of a frame that was dropped for its size: forget it and
    // start anew (true); false for any other frame.
    bool DroppedForSize();
    // The start of closing a frame: counts it, and drops it when it was
    // too large or (with the discard flag) saw a loss. False when the
    // caller returns `result` at once: true for a dropped frame, false
    // when there is none.
    bool ReadyToClose(bool& result);
    // A record with the stream type, channel id, lengths and pointers of
    // the buffer.
    void FillFrame(SP_FRAME_INFO& info) const;
    // The video record of the buffer as `parser` describes it, with the
    // frame counter and the deinterlace setting.
    void DescribeVideo(CESParser& parser, SP_FRAME_INFO& info) const;
    void Deliver(SP_FRAME_INFO& info);
    const uint8_t* Payload(const uint8_t* packet) const { return packet + m_headerLength; }

    bool m_perPacket = false;
    std::unique_ptr<SPGrowBuffer> m_frame;
    int32_t m_headerLength = 0;
    int32_t m_payloadLength = 0;
    int32_t m_sequence = 0;
    bool m_loss = false;
    IFrameCallBack* m_sink = nullptr;
    int32_t m_frameCounter = 0;
    uint32_t m_timestamp = 0;
    int32_t m_sampleRate = 0;
    bool m_oversized = false;
    // The last frame was closed (or dropped): the next packet starts one.
    bool m_newFrame = true;
};

class CRTPVideoH264Container : public CRTPMediaContainer {
public:
    using CRTPMediaContainer::CRTPMediaContainer;
    void InputPacket(const uint8_t* packet, int length) override;
    bool OnMarker() override;

private:
    bool AppendUnit(const uint8_t* unit, int n);

    CH264ESParser m_parser;
    uint32_t m_firstTimestamp = 0;
    bool m_hasSlice = false;
};

class CRTPVideoMpeg4Container : public CRTPMediaContainer {
public:
    using CRTPMediaContainer::CRTPMediaContainer;
    bool OnMarker() override;

private:
    CMPEG4ESParser m_parser;
};

class CRTPVideoJpegContainer : public CRTPMediaContainer {
public:
    using CRTPMediaContainer::CRTPMediaContainer;
    bool OnMarker() override;
};

class CRTPAudioContainer : public CRTPMediaContainer {
public:
    CRTPAudioContainer(int32_t encodeType, IFrameCallBack* sink = nullptr);
    void InputPacket(const uint8_t* packet, int length) override;
    bool OnPacketEnd(int32_t sampleRate, int32_t channels) override;
    void SetAudioChannels(int32_t channels) override { m_headerChannels = channels; }
    int32_t GetAudioChannels() override { return m_headerChannels; }

private:
    uint32_t m_firstTimestamp = 0;
    int32_t m_encodeType;
    int32_t m_headerChannels = 0;
};

class CRTPOthersContainer : public CRTPMediaContainer {
public:
    using CRTPMediaContainer::CRTPMediaContainer;
    bool OnMarker() override;
};

// The 7-byte ADTS header of an AAC LC frame of `auLength` payload bytes.
void BuildRtpAdtsHeader(uint8_t out[7], int32_t sampleRate, int32_t channels, int32_t auLength);

} // namespace StreamParser
} // namespace Zolva
