// CVOBStream: reads a DVD-Video program stream, packs of exactly 2048 bytes.
// The base scan cuts the packs; MPEG audio packets go out as audio frames
// (labelled 16 kHz mono, whatever their header says), video payloads feed an
// inner MPEG-2 reader whose pictures go out as video frames stamped with the
// last video PTS. Packs of another length are skipped.
//
// Audio frames point into the logic data, video frames into copies the
// reader owns until its next ParseData. Owns the inner reader and window.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"

namespace Zolva {
namespace StreamParser {

class CVOBStream : public CStreamParseBase, public IFrameCallBack {
public:
    static constexpr int kPackSize = 2048;

    CVOBStream();
    ~CVOBStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 28; }
    // End of input: completes the last pack and pushes the last picture out
    // of the inner reader.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

    // Pack records of this reader and pictures of the inner reader.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 0x1BA; }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override;

private:
    // Length of the pack at pos, or -1 while its end is not in the window.
    int findPackEnd(CLogicData* data, int pos);
    void parsePack(uint8_t* pack, SP_FRAME_INFO* info);

    int32_t m_audioCounter = 1;
    uint32_t m_lastVideoPts = 0;
    // Where the end search of the pack at m_resumePack goes on (from the
    // pack start; 0: not begun).
    int m_resume = 0;
    int64_t m_resumePack = -1;
    uint32_t m_clears = 0;
    OwnedBufferList m_copies;
    CLogicData m_innerWindow;
    CRawMPEG2Stream m_inner;
};

} // namespace StreamParser
} // namespace Zolva
