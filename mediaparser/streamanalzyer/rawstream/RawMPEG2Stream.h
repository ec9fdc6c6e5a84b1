// CRawMPEG2Stream: cuts an MPEG-2 video elementary stream into frames with
// the base's scan. A frame starts at a sequence header, GOP header or
// picture start code and ends before the first picture, sequence or GOP
// start code behind its own picture start code.
#pragma once

#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRawMPEG2Stream : public CStreamParseBase, public CFrameHelper {
public:
    // Bytes that must lie behind a frame start before it is looked at.
    static constexpr int kMinFrame = 100;

    CRawMPEG2Stream();
    ~CRawMPEG2Stream() override;

    int GetStreamType() override { return 25; }
    // End of input: a pending frame that holds a picture is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    bool IsFrameHeader(uint32_t window) override { return isSync(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return isSync(window); }

private:
    static bool isSync(uint32_t w) { return w == 0x100 || w == 0x1B3 || w == 0x1B8; }

    CMPEG2ESParser m_parser;
    bool m_flushing = false;
};

} // namespace StreamParser
} // namespace Zolva
