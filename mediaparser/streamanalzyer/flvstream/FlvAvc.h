// The length-prefixed NAL units of an FLV AVC video tag turned into start-
// code form, with the stored parameter sets in front of a key frame that
// carries none of its own: one layout for the stream reader while indexing
// and for the FLV file analyzer when it rebuilds a frame from the file.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Parameter sets are looked for among the units that start this far into
// the unit data.
constexpr int kFlvParameterSetSearch = 256;

struct FlvAvcUnits {
    int unitBytes = 0;        // bytes of the units that lie wholly in the data
    int64_t startCodeBytes = 0; // the same units with start codes
    bool ownParameterSets = false;
    bool cut = false;         // a unit runs past the data
};

FlvAvcUnits scanFlvAvcUnits(const uint8_t* units, int length);

// Writes `sets` (may be null) and then the whole units of `scan` behind
// start codes to out, which holds scan.startCodeBytes + setsLength bytes.
void writeFlvAvcFrame(const uint8_t* units, const FlvAvcUnits& scan, const uint8_t* sps, int spsLength,
                      const uint8_t* pps, int ppsLength, uint8_t* out);

} // namespace StreamParser
} // namespace Zolva
