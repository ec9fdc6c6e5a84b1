// CRawH265Stream: cuts an H.265 Annex B byte stream into frames. A frame
// runs from its first start code up to the first slice of the next picture
// or the next VPS, SPS or PPS behind a picture.
//
// Scans every byte once: the scan state (the word being read, the pending
// frame and whether it holds a picture) is kept across calls, positions
// relative to the first byte the window keeps. Frames point into the logic
// data.
#pragma once

#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/rawstream/ScanState.h"

namespace Zolva {
namespace StreamParser {

class CRawH265Stream : public CStreamParseBase {
public:
    CRawH265Stream();
    ~CRawH265Stream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 23; }
    // End of input: the pending frame is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 1 || (int32_t(window) >> 8) == 1; }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return (window & 0xFFFFFF) == 1; }

private:
    int scan(CLogicData* data, IFrameCallBack* sink, bool final);
    void deliver(CLogicData* data, int start, int end);

    CFrameHelper m_helper;
    CH265ESParser m_parser;

    ScanState m_scan;
};

} // namespace StreamParser
} // namespace Zolva
