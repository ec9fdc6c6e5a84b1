// Name tables that several configuration records share: video standard,
// serial parity and stop bits (NameValue tables, closed by a null name).
#pragma once

#include "dvrip/src/NameValue.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// "PAL" 0, "NTSC" 1, "SECAM" 2.
extern const NameValue kVideoStandardNames[];
// "None" 0, "Odd" 1, "Even" 2, "Mark" 3, "Space" 4.
extern const NameValue kParityNames[];
// The stop-bit texts of the serial attributes: "1" 0, "1.5" 1, "2" 2.
extern const NameValue kStopBitNames[];

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
