// Child boxes of an MP4 box held in memory, found by a search for their
// four type bytes (the box starts four bytes before them).
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// The first box of type `tag` in [from, from + length): its start and its
// length, the size field cut to the region (8 bytes, when they are there,
// for a size below its own header); false when there is none.
bool findChildBox(const char* tag, const uint8_t* from, int64_t length, const uint8_t*& box, int64_t& boxLength);

// The creation time, time scale and duration of a movie or media header
// whose length the caller has checked for its version (byte 8); version 1
// holds 64-bit times. Returns how many bytes the version moves the fields
// behind them (12 for version 1, else 0).
int readHeaderTimes(const uint8_t* box, uint64_t& creation, uint32_t& timeScale, uint64_t& duration);

} // namespace StreamParser
} // namespace Zolva
