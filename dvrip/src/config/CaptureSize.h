// The DVRIP capture-size table: picture-size codes 0..133, each with a
// width and height per video standard (0 PAL, 1 NTSC, 2 SECAM), and its
// look-ups. The encode records use them, and so do the device-information
// queries. The configured standard is the "VideoStandard" table, read at
// each call ("PAL" when it is anything else or cannot be read).
// No state; any thread.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

struct CaptureSize {
    int32_t width;
    int32_t height;
};

// Codes 0..kCaptureSizeCount-1.
constexpr int kCaptureSizeCount = 134;

// The size of `code` under `standard`; false (outputs untouched) for a code
// or standard outside the table.
bool getCaptureSize(int code, int standard, int& width, int& height);
// The first code whose size is width x height, searching the PAL sizes,
// then NTSC, then SECAM; false when none matches.
bool findCaptureSize(int width, int height, int& code);
// findCaptureSize's code, or -1.
int getCaptureSizeByResolution(int width, int height);
// 0 with the size of `code` under the configured standard; -1 for a null
// output or a code outside the table.
int getResolutionByCaptureSize(CaptureSize* size, int code);
// Whether the area of `code` under the configured standard is at most
// maxWidth x maxHeight (areas, not sides); false for a code outside the
// table.
bool isCaptureSizeSupported(int maxWidth, int maxHeight, int code);
// The configured video standard: 0, 1 or 2.
int configuredVideoStandard();

}  // namespace DVRIP
}  // namespace Zolva
