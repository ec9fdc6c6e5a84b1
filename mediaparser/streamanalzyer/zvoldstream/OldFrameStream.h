// Common ground of the readers of the device family's older private streams
// (ZVPT, NEW and HB): frames behind private start codes whose headers carry
// the payload length, with the family's audio frames in between.
//
// A length from the data is never waited for beyond what the window can
// hold: such a frame's end is searched at the next header instead, and the
// whole frame is then its body.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class COldFrameStream : public CStreamParseBase {
public:
    // What a frame of known length needs from the window.
    enum FrameState { kIncomplete, kComplete, kSearchEnd };

    // The big-endian word at pos; false when its four bytes are not all there.
    static bool wordAt(CLogicData* data, int64_t pos, uint32_t& word);

protected:
    // A frame of `header` + `length` bytes at pos is complete once the four
    // bytes behind it are there too; a length beyond the window's capacity
    // is not waited for.
    static FrameState frameState(CLogicData* data, int pos, int header, uint64_t length);
    // An audio frame with a header of `header` bytes (8 or 16) at pos, with
    // the four bytes behind it; false while incomplete.
    static bool buildAudio(CLogicData* data, int pos, int header, SP_FRAME_INFO* info);

    // The four bytes at pos + length form a header word of this reader.
    bool IsHeaderAt(CLogicData* data, int pos, int64_t length);
    // Marks the frame's end as open when no header follows it.
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info) override;
};

} // namespace StreamParser
} // namespace Zolva
