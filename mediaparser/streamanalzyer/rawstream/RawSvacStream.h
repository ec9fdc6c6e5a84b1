// CRawSvacStream: cuts a raw SVAC video elementary stream into pictures, one
// frame record per picture: a frame-coded first slice with the slices that
// follow it, or a top field joined by its bottom field. Sequence headers and
// other units between pictures open the next picture.
//
// Scans every byte once: the scan state (resume position, the unit being
// collected, the pending picture) is kept across calls, positions relative
// to the first byte the window keeps. Frames point into the logic data.
// Owns its SVAC parser; keeps the size and rate of the last sequence header.
#pragma once

#include "mediaparser/esparse/SvacESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRawSvacStream : public CStreamParseBase, public CFrameHelper {
public:
    CRawSvacStream();
    ~CRawSvacStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 26; }
    // End of input: the last unit is completed and a picture still pending
    // is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 1; }
    // The picture [pos, pos + framedatalen); false when the window cannot
    // supply it (the record is still described).
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 1; }

private:
    // The unit being collected ends where a start code begins at `end`.
    void completeUnit(CLogicData* data, int end);
    void firstSlice(CLogicData* data, int structure, int subType);
    void deliver(CLogicData* data, int end, int valid);
    void closePicture(CLogicData* data);
    void startOver();

    CSvacESParser m_parser;
    int32_t m_pendingSlices = 0;
    int32_t m_pendingStructure = 0;
    int32_t m_pendingSubType = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_rate = 0;

    // Scan state between calls.
    bool m_started = false;
    bool m_flushing = false;
    int m_resume = 0;
    uint32_t m_word = 0xFFFFFFFFu;
    int m_frameStart = 0;
    int m_unitStart = 0;
    int m_unitType = 0;
    // The window's clear count when the positions above were taken.
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
