// CZVPTStream: the device family's "ZVPT" stream: MPEG-4 video frames behind
// the tag "ZVPT" and a 32-bit little-endian payload length, with 8-byte
// private audio frames in between. Key frames are described from the
// headers in front of their VOP; the others take the key frame's size and
// rate.
//
// Frames point into the logic data. One thread at a time.
#pragma once

#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/zvoldstream/OldFrameStream.h"

namespace Zolva {
namespace StreamParser {

class CZVPTStream : public COldFrameStream, public CFrameHelper {
public:
    static constexpr uint32_t kTag = 0x5A565054; // "ZVPT"
    static constexpr int kHeader = 8;

    CZVPTStream();
    ~CZVPTStream() override;

    int GetStreamType() override { return 3; }

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;

private:
    bool buildVideo(CLogicData* data, int pos, SP_FRAME_INFO* info);
    void describeMPEG4Payload(const uint8_t* payload, int length, SP_FRAME_INFO* info);

    CMPEG4ESParser m_parser;
};

} // namespace StreamParser
} // namespace Zolva
