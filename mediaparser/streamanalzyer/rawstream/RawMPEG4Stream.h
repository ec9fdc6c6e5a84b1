// CRawMPEG4Stream: cuts a raw MPEG-4 Part 2 video stream, optionally
// interleaved with private audio frames (00 00 01 F0, an 8-byte header and
// the payload), into frame records with the base's scan. A video frame runs
// from its first header (visual object sequence, video object or VOP) past
// its VOP to the next header word. CRawMPEG4StreamEx reads the same stream
// with 16-byte audio headers.
//
// Frames point into the logic data. Owns its MPEG-4 parser; keeps the size
// and rate of the last video object layer.
#pragma once

#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRawMPEG4Stream : public CStreamParseBase, public CFrameHelper {
public:
    // Bytes that must lie behind a video frame start before it is looked at
    // (until the end of the input).
    static constexpr int kMinVideoFrame = 100;

    CRawMPEG4Stream() : CRawMPEG4Stream(8) {}
    ~CRawMPEG4Stream() override;

    int GetStreamType() override { return 21; }
    // End of input: the last video or audio frame is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    explicit CRawMPEG4Stream(int audioHeaderLen);

    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // An audio frame that is not followed by a header word is cut at the
    // next one instead.
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override { return isHeader(window); }
    // A frame cut at a header found by searching is all body.
    void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info) override;

    virtual bool BuildAudioFrame(CLogicData* data, int pos, SP_FRAME_INFO* info);
    virtual bool IsHeaderAt(CLogicData* data, int framePos, int length);

private:
    static bool isHeader(uint32_t w)
    {
        return w == 0x100 || w == 0x101 || w == 0x1B0 || w == 0x1B6 || w == 0x1F0;
    }
    bool buildVideoFrame(CLogicData* data, int pos, SP_FRAME_INFO* info);
    // The stream's own records in front of the first VOP.
    void readHeaders(CLogicData* data, int pos, SP_FRAME_INFO* info, int& end);

    const int m_audioHeaderLen;
    CMPEG4ESParser m_parser;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rate = 0;
    bool m_flushing = false;
};

class CRawMPEG4StreamEx : public CRawMPEG4Stream {
public:
    CRawMPEG4StreamEx() : CRawMPEG4Stream(16) {}
};

} // namespace StreamParser
} // namespace Zolva
