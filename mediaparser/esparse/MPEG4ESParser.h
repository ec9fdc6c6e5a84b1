// MPEG-4 Part 2 video elementary-stream parser: picture size and frame rate
// from the video object layer header, frame sub type from the VOP coding
// type. Stateless: every call reads only the caller's buffer.
#pragma once

#include "mediaparser/esparse/ESParser.h"

namespace Zolva {
namespace StreamParser {

// Binary digits of a value (1 for 0): the width of the VOP time increment.
int BitLength(uint32_t value);

class CMPEG4ESParser : public CESParser {
public:
    CMPEG4ESParser() = default;
    ~CMPEG4ESParser() override = default;

    // Reads the headers up to the first rectangular VOL and writes rate,
    // width and height (a rate still 0 after a VOL becomes 25). 0 after a
    // rectangular VOL; -1 at a VOP, at the end of the data or for another
    // shape or a visual object that is no video.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    // Coding type of the first VOP: 0 I, 1 P, 2 B, 1 for a sprite VOP.
    int GetFrameType(const uint8_t* data, int len) override;
    int GetEncodeType() override { return kEncodeMPEG4; }
    bool HasPicture(const uint8_t* data, int len) override;
    // A VOP of coding type I, P or B (not sprite).
    bool IsFrameStart(const uint8_t* data, int len) override;

    // Frame rate from the bytes behind a VOL start code, for the VOL layouts
    // written by the device family's encoders; other layouts leave the rate
    // alone. `sawRateByte` is set by the layout whose rate makes the stream's
    // user-data rate byte superfluous. Reads at most 8 bytes of `vol`, and
    // nothing when fewer than 8 are given. Always 0.
    static int GetFrameRateFromVOL(const uint8_t* vol, int len, SP_FRAME_INFO& info, bool& sawRateByte);
};

} // namespace StreamParser
} // namespace Zolva
