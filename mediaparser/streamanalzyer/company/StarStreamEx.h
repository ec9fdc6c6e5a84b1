// CStarStreamEx (stream type 152): the vendor Star's second stream form.
// H.264 frames, each opened by an 8-byte head FF FF FF FF, kind (1 or 3),
// three bytes not read, and reaching to the next head. Every NAL unit has
// its length (signed 32 bits, little-endian, counting from the start code)
// in the four bytes in front of its start code 00 00 00 01. The units of
// types 1, 5, 7 and 8 become the frame's start-code body; a frame without a
// slice is dropped. A frame is complete when the next head (and the seven
// bytes behind it) has arrived, or at the end of the data.
//
// Owns the H.264 parser and the frame copies handed out during one call.
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CH264ESParser;

class CStarStreamEx : public CStreamParseBase, public CFrameHelper {
public:
    static constexpr int kHeadSize = 8;

    CStarStreamEx();
    ~CStarStreamEx() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 152; }

    // Appends the units of types 1, 5, 7 and 8 of the length-prefixed data
    // in start-code form; -1 for null data or output.
    static int ParseN264(const uint8_t* data, int length, SPGrowBuffer* out);

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0xFFFFFFFFu; }
    // Describes the frame of info->framedatalen bytes at pos; false when it
    // holds no slice (nothing to deliver).
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 0x46474746; } // "FGGF"

private:
    bool isHead(CLogicData* data, int pos) const;
    void deliverFrameAt(CLogicData* data, int pos, int length);

    SPGrowBuffer m_converted;
    OwnedBufferList m_copies;
    std::unique_ptr<CH264ESParser> m_h264;
    // Where the last call's head search ended (stream offset), for the
    // frame that was still open then: its bytes are not searched again.
    int64_t m_openFrame = -1;
    int64_t m_searchedTo = 0;
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
