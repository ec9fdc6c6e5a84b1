// CNewStream: the device family's "NEW" streams: H.264 or MPEG-4 frames
// behind private start codes 00 00 01 FA to FD, key frames with a full
// header (media flag, rate, interlace mode, size, packed time) and the
// others with a short one, interleaved with 8-byte private audio frames and
// data frames (00 00 01 F1). Three variants differ in which start codes
// carry the full header and in the header sizes.
//
// Frames point into the logic data. One thread at a time.
#pragma once

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/zvoldstream/OldFrameStream.h"

namespace Zolva {
namespace StreamParser {

class CNewStream : public COldFrameStream, public CFrameHelper {
public:
    // 4: FB/FD full (16 bytes), FA/FC short (8); 192: FA/FC full (16), FB/FD
    // short (8); 193: FB/FD full (20), FA/FC short (12).
    explicit CNewStream(int variant);
    ~CNewStream() override;

    int GetStreamType() override { return 4; }
    int variant() const { return m_variant; }

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;
    // Video frames only once a key frame has given the picture size.
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    bool isFullForm(uint32_t code) const;
    bool buildVideo(CLogicData* data, int pos, SP_FRAME_INFO* info);
    bool buildData(CLogicData* data, int pos, SP_FRAME_INFO* info);
    void takeKeyFrameDate(SP_FRAME_INFO* info) const;

    const int m_variant;
};

} // namespace StreamParser
} // namespace Zolva
