// CKaerStream (stream type 148, "KAER"): the Kaer vendor stream, H.264
// video and G.711 A-law audio in packets of a 16-byte header (frame number
// at 0, time in hundredths at 8, kind at 9: 'P' audio, bit 7 of a video
// kind = data behind the marker; length L at 10; marker 00 00 00 01 at 12)
// and L - 4 further bytes. A frame is the run of packets of one frame
// number; it is delivered once the first packet of the next one is there,
// or at the end of input. Each delivered copy holds the raw packets
// followed by the elementary-stream bytes.
//
// Keeps the gathered packets across calls, so every byte is looked at
// once however the input is cut. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CH264ESParser;

class CKaerStream : public CStreamParseBase, public CFrameHelper {
public:
    static constexpr int kHeaderSize = 16;

    CKaerStream();
    ~CKaerStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 148; }

    static bool isPacketHeader(const uint8_t* header);

protected:
    bool IsFrameHeader(uint32_t) override { return false; }
    bool IsHeaderWord(uint32_t) override { return false; }
    // Describes the frame gathered in the buffers; pos is its first packet.
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // Valid when a packet header follows the frame's packets (or nothing
    // follows at all).
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    int scan(CLogicData* data, IFrameCallBack* sink, bool atEnd);
    void deliverGathered(CLogicData* data);
    void appendPacket(const uint8_t* packet, int length);
    void dropFrame();
    bool makeCopy(SP_FRAME_INFO* info);
    void buildVideoFrame(SP_FRAME_INFO* info);
    void buildAudioFrame(SP_FRAME_INFO* info);

    bool m_started = false;
    int32_t m_frameStart = 0;
    // Next position to look at, relative to the frame start (or to 0).
    int32_t m_resume = 0;
    uint8_t m_previous[kHeaderSize] = {};
    uint8_t m_previousFrameHeader[kHeaderSize] = {};
    uint8_t m_currentFrameHeader[kHeaderSize] = {};
    bool m_haveVideo = false;
    // A run of one frame number that outgrew the pending limit is skipped
    // to its end.
    bool m_dropping = false;
    uint8_t m_droppedNumber[2] = {};
    int32_t m_frameCount = 0;
    uint32_t m_accumulated = 0;
    int32_t m_estimatedRate = 0;
    SPGrowBuffer m_es;
    SPGrowBuffer m_raw;
    OwnedBufferList m_copies;
    std::unique_ptr<CH264ESParser> m_h264;
};

} // namespace StreamParser
} // namespace Zolva
