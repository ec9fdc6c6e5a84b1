// CScreenSplitCompact: the split of the local display (0x17) through the
// display split component (Display::ISplit). This device has no display
// split, so it answers false.
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/IScreenSplitCompact.h"

namespace Zolva {
namespace DVRIP {

class CScreenSplitCompact : public Zolva2ProtocolCompact::IScreenSplitCompact {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override;

    // record: little-endian 32-bit words window count, value, then six that
    // are not read.
    bool setScreenSplit(const uint8_t* record) override;
    bool setScreenSplit(int32_t count, int32_t value);

    // The split mode of a DVRIP window count: 4, 6, 8, 9, 16 give 2, 3, 4,
    // 5, 7; every other count 0.
    static int splitModeOf(int32_t count);
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::IScreenSplitCompact" for "Local").
void initScreenSplitCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
