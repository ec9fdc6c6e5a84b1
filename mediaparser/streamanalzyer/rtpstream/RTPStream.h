// CRTPStream: the reader of stream type 20, a sequence of RTP packets that
// carry one video and one audio stream. Every input is one whole packet (as
// a datagram socket delivers it); the reader keeps none of its bytes. The
// packet goes by its payload type to the video or the audio container,
// which rebuilds the frames and hands them to the sink.
//
// Set up through SetOption ("rtp_encode_type", "rtp_payload_type", ...);
// packets of a medium are refused until its encode type is set. No
// reordering and no SSRC check. One thread at a time, options included.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"

namespace Zolva {
namespace StreamParser {

class CRTPMediaContainer;

class CRTPStream : public IStreamAnalzyer, public IFrameCallBack {
public:
    CRTPStream();
    ~CRTPStream() override;

    // 0 when the packet went to a container, 6 when it was refused.
    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 20; }
    bool GetParam(const char* name, int64_t* value) override;
    bool SetOption(const char* name, int64_t value) override;
    int Init() override { return 0; }
    int FlushData(CLogicData*, IFrameCallBack*) override { return 0; }
    int SetEncryptKey(int, const uint8_t*, int) override { return 0; }
    int OnFrame(SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return 0; }

    // The container for an encode type (video, audio or others).
    static CRTPMediaContainer* CreateContainer(int32_t encodeType);

private:
    std::unique_ptr<CRTPMediaContainer> m_audio;
    std::unique_ptr<CRTPMediaContainer> m_video;
    int32_t m_videoPayloadType = 0;
    int32_t m_videoEncodeType = 0;
    int32_t m_audioPayloadType = 0;
    int32_t m_audioEncodeType = 0;
    int32_t m_audioSampleRate = 0;
    int32_t m_audioChannels = 0;
};

} // namespace StreamParser
} // namespace Zolva
