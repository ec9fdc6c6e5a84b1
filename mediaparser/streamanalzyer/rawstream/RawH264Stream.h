// CRawH264Stream: cuts an H.264 Annex B byte stream into access units, one
// frame record per picture (a frame picture, or two fields with the same
// frame_num). On the live road every encoded picture passes through here.
//
// Scans every byte once: the scan state (resume position, pending unit and
// picture) is kept across calls, positions relative to the first byte of
// the pending frame. Frames point into the logic data. Owns its parser.
#pragma once

#include <vector>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRawH264Stream : public CStreamParseBase {
public:
    CRawH264Stream();
    ~CRawH264Stream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 22; }
    // End of input: the pending picture is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 1; }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 1; }

private:
    // A start code of type `type` (first slice byte `first`) begins at pos:
    // completes the unit before it and decides whether a frame ends.
    void unitBoundary(CLogicData* data, int pos, int type, int first);
    void deliver(CLogicData* data, int start, int end, int valid);
    void startOver();

    CFrameHelper m_helper;
    CH264ESParser m_parser;
    int32_t m_accStructure = 0;
    int32_t m_curStructure = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_rate = 0;
    int m_nCurParseIndex = 0;
    // The window's clear count when the positions above were taken.
    uint32_t m_clears = 0;
    int m_frameStart = 0;
    int m_nalStart = 0;
    int m_nalEnd = 0;
    uint8_t m_prevType = 0;
    int32_t m_lastFrameNum = 0;
    bool m_started = false;
    bool m_newPicture = false;
    bool m_frameNumChanged = false;
    std::vector<int32_t> m_sliceTypes;
};

} // namespace StreamParser
} // namespace Zolva
