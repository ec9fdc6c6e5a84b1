// CLiyuanStream (stream type 147, "LIYUAN"): cuts the Liyuan vendor stream
// into frames. A frame is a 16-byte header beginning "NWJK" (payload length
// N at 4, frame rate at 9, kind at 11, frame sequence at 12), N payload
// bytes and the tail "nwjk". Kind 0x40 carries H.264 in one of the vendor's
// length-prefixed layouts, which are converted to start-code form behind a
// copy of the frame; kind 0x62 carries start-code H.264 that may be split
// over several frames and is gathered until it holds a slice; 0x10 MPEG-4;
// 0x51 and 0x52 another codec.
//
// gatherLiyuanNals converts the length-prefixed units of one payload for the
// readers that meet Liyuan frames inside other containers (ASF, Star).
//
// Owns its elementary-stream parser, its conversion and gathering buffers
// and the copies handed out during one ParseData. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CESParser;

// Appends the H.264 units of a Liyuan payload whose units carry their
// lengths in front of their start codes. Nothing is read outside the data;
// a unit without a readable or plausible length ends the gathering. -1 for
// null data or output, else 0.
int gatherLiyuanNals(const uint8_t* data, int length, SPGrowBuffer* out);

class CLiyuanStream : public CStreamParseBase, public CFrameHelper {
public:
    static constexpr int kHeaderSize = 16;
    static constexpr int kMaxBuffered = 4 * 1024 * 1024;

    CLiyuanStream();
    ~CLiyuanStream() override;

    // 16 for a null argument.
    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 147; }

    // The kind-0x40 layouts: append the payload's units in start-code form.
    static bool ParseN264_New(const uint8_t* payload, int length, SPGrowBuffer& out);
    static bool ParseN264_1(const uint8_t* data, int length, SPGrowBuffer& out);
    static bool ParseN264_2(const uint8_t* data, int length, SPGrowBuffer& out);

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    bool isFrameTail(uint32_t window) const;
    int restart(CLogicData* data);
    int32_t limitRate(int32_t rate) const;

    int32_t m_scanIndex = 0;
    bool m_inFrame = false;
    int32_t m_frameStart = 0;
    int32_t m_frameEnd = 0;
    uint32_t m_sequenceHigh = 0;
    std::unique_ptr<CESParser> m_esParser;
    SPGrowBuffer m_conversion;
    SPGrowBuffer m_gathered;
    OwnedBufferList m_copies;
};

} // namespace StreamParser
} // namespace Zolva
