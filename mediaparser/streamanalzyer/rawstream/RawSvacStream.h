// CRawSvacStream: cuts a raw SVAC video elementary stream into pictures, one
// frame record per picture: a frame-coded first slice with the slices that
// follow it, or a top field joined by its bottom field. Sequence headers and
// other units between pictures open the next picture.
//
// The picture assembly (CSvacPictureScan) reads the logic data by stream
// position and keeps its state across calls, so every byte is scanned once
// and the frames are the same whatever the size of the pieces; a picture
// that cannot end within the pending-frame cap is given up with the rest of
// it. Frames point into the logic data.
#pragma once

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/rawstream/SvacPictureScan.h"

namespace Zolva {
namespace StreamParser {

class CRawSvacStream : public CStreamParseBase, public CFrameHelper, private CSvacPictureScan::Host {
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
    // The picture being delivered, [pos, pos + framedatalen); false when the
    // window cannot supply it (the record is still described).
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 1; }

private:
    // The window's bytes by stream position, for the picture assembly.
    const uint8_t* run(int64_t pos, int* length) override;
    const uint8_t* span(int64_t pos, int length) override;
    void picture(const SvacPicture& picture) override;

    // Starts the scan over when the window was cleared under it or no longer
    // holds the bytes it needs; notes the window's stream position.
    void follow(CLogicData& data);

    CSvacPictureScan m_scan;
    // The window of the current call and the stream position of its first
    // byte.
    CLogicData* m_data = nullptr;
    int64_t m_base = 0;
    // The window's clear count when the scan's positions were taken.
    uint32_t m_clears = 0;
    SvacPicture m_delivering;
};

} // namespace StreamParser
} // namespace Zolva
