// The fixed-width records the transmit senders take: the destination
// address and the stream or playback description. Each text goes into its
// own field, zero-filled; a text that fills its field exactly stays
// unterminated, as the senders expect. A text longer than its field is
// refused rather than cut: a cut address or time would send the stream to
// a place or span the client did not name.
#pragma once

#include <cstring>
#include <string>

namespace Zolva {
namespace Function {

struct TransAddress {
    char addr[128];
};

struct MonitorStreamFormat {
    char videoStream[8];
    char streamPackage[56];
};

struct PlaybackInfo {
    char startTime[20];
    char endTime[20];
    char streamPackage[88];
};

static_assert(sizeof(TransAddress) == 128 && sizeof(MonitorStreamFormat) == 64 && sizeof(PlaybackInfo) == 128,
              "the senders' record sizes");

// Copies `text` into `field` (already zero-filled); false, with the field
// untouched, when it does not fit.
template <size_t N>
bool copyTextField(char (&field)[N], const std::string& text)
{
    if (text.size() > N)
        return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

} // namespace Function
} // namespace Zolva
