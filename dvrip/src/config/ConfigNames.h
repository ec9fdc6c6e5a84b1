// Name tables that several configuration records and the JSON
// configuration processors share: video standard, compression, resolution,
// serial parity and stop bits, audio compression (NameValue tables, closed
// by a null name).
#pragma once

#include "dvrip/src/core/NameValue.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// "PAL" 0, "NTSC" 1, "SECAM" 2.
extern const NameValue kVideoStandardNames[];
// "MPEG4" 0, "MPEG2" 2, "MJPG" 5, "H.263" 4, "H.264" 7.
extern const NameValue kCompressionNames[];
// The resolution numbers of the encoder capabilities, "D1" 0 to "WVGA" 36.
// Several names share a number; "QVGA" stands twice (6 and 8) and a
// look-up by name always finds 6. 33 to 35 have no name.
extern const NameValue kResolutionNames[];
// "None" 0, "Odd" 1, "Even" 2, "Mark" 3, "Space" 4.
extern const NameValue kParityNames[];
// The stop-bit texts of the serial attributes: "1" 0, "1.5" 1, "2" 2.
extern const NameValue kStopBitNames[];
// The DVRIP numbers of the audio compressions, "PCM" 1 to "MP3" 22 (not in
// number order: a look-up by number takes the first row).
extern const NameValue kAudioCompressionNames[];

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
