// CDongYangStream (stream type 153): H.264 NAL units in start-code form,
// each behind a 4-byte head: its length L (16 bits, little-endian, start
// code included) and two bytes that tell a 3-byte start code (byte 2 not
// 0) from a 4-byte one (byte 3 is 0). Units are found by their start codes
// and gathered into pictures; a picture is complete when the first unit of
// the next one arrives, or at the end of the data.
//
// Owns the gathered units and the copies handed out during one call. One
// thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CDongYangStream : public CStreamParseBase {
public:
    static constexpr int kHeadSize = 4;

    CDongYangStream() = default;
    ~CDongYangStream() override = default;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 153; }

protected:
    bool IsFrameHeader(uint32_t window) override { return (window & 0xFFFFFFu) == 1; }
    bool BuildFrame(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return false; }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return (window & 0xFFFFFFu) == 1; }

private:
    void deliverPicture();

    // Where the next call's scan begins, relative to the kept bytes.
    int m_resume = 0;
    SPGrowBuffer m_picture;
    OwnedBufferList m_copies;
    CH264ESParser m_h264;
    CFrameHelper m_counter;
};

} // namespace StreamParser
} // namespace Zolva
