// CRMStream: reads a RealMedia stream. It walks the header chunks up to
// "DATA", learning the RealVideo codec, picture size and rate and the
// RealAudio codec, sample format and codec data from the media properties,
// then reads the media packets: stream 0 as video, whose fragments it
// assembles into frames, and stream 1 as audio, one frame per packet.
//
// Audio frames point into the logic data, video frames into copies the
// reader owns until its next ParseData. Header chunks are read only once
// they lie wholly in the window; chunks that are only skipped are dropped as
// they arrive.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRMStream : public CStreamParseBase, public CFrameHelper {
public:
    // A chunk that is read in place and larger than this is taken as broken.
    static constexpr int kMaxReadChunk = 1 << 20;
    // A chunk that is skipped and larger than this is taken as broken.
    static constexpr int64_t kMaxSkipChunk = int64_t(64) << 20;
    // A video frame is assembled up to this size; a larger one is dropped.
    static constexpr int kMaxFrame = 8 << 20;

    CRMStream();
    ~CRMStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 30; }

    // A variable-length number of the video fragment header: two bytes when
    // bit 14 of the first 16 bits is set, else four. False when they are not
    // all among the `available` bytes.
    static bool readNumber(const uint8_t* p, int available, uint32_t* value, int* used);

protected:
    // The base scan is not used.
    bool IsFrameHeader(uint32_t) override { return true; }
    bool BuildFrame(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return true; }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t) override { return false; }

private:
    // True once "DATA" was found; else the window is kept from where the
    // walk stopped.
    bool walkHeader(CLogicData* data);
    void readMediaProperties(const uint8_t* chunk, int size);
    void readVideoInfo(const uint8_t* info, int length);
    void readAudioHeader(const uint8_t* header, int length);
    void readPacket(uint8_t* packet, int length);
    void readVideoPacket(const uint8_t* packet, int length);
    void deliverVideo(uint32_t totalLength, const uint8_t* packet);
    void deliverAudio(uint8_t* packet, int length);

    bool m_dataMode = false;
    int m_packetPos = 0;
    int32_t m_audioEncodeType = 0;
    int32_t m_sampleRate = 0;
    int32_t m_sampleSize = 0;
    int32_t m_channels = 0;
    SPGrowBuffer m_audioCodecData;
    int32_t m_videoEncodeType = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_frameRate = 0;
    SPGrowBuffer m_fragments;
    // The frame being assembled outgrew kMaxFrame: the rest of it is dropped.
    bool m_fragmentsDropped = false;
    OwnedBufferList m_copies;
    // Bytes of a skipped header chunk still to come.
    int64_t m_skip = 0;
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
