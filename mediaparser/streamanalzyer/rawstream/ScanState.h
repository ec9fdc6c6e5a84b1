// ScanState: where a start-code scan over the logic data stopped, kept
// across inputs so that every byte is read once however the input is split.
// Positions count from the first byte the window still holds; they are
// dropped when the window was cleared under them. Owned by its reader.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

class CLogicData;

struct ScanState {
    // The next byte to read and the word of the bytes before it.
    int next = 0;
    uint32_t word = 0xFFFFFFFFu;
    // A frame is pending from frameStart; picture: its picture was seen.
    bool inFrame = false;
    bool picture = false;
    int frameStart = 0;
    // A frame was given up at the pending-frame cap: for a reader whose
    // pictures come in several units, the rest of that picture is passed
    // over up to where a frame can begin.
    bool dropped = false;
    // The window's clear count when the positions were taken.
    uint32_t clears = 0;

    void startOver();
    // Starts over when the window was cleared (a reset, a new stream) or
    // holds fewer bytes than the positions assume.
    void follow(const CLogicData& data);
    // Lets the window drop what lies before the pending frame (with no
    // frame pending, all but the bytes a start code may begin with) and
    // moves the positions along. The window's result; on a failure the
    // scan starts over.
    int dropBehind(CLogicData& data);
};

} // namespace StreamParser
} // namespace Zolva
