// Plain records of the desktop layer: rectangles, window ids and the
// top-level window entries that window capture tasks are chosen from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zolva {
namespace Platform {

struct DesktopRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const DesktopRect&) const = default;
};

// Grabbed pixels: rows of `stride` bytes, top row first, in one of two
// layouts (bytes blue, green, red; or blue, green, red, unused).
struct PixelView {
    enum Layout { bgr24 = 0, bgrx32 = 1 };
    const uint8_t* data = nullptr;
    size_t stride = 0;
    Layout layout = bgr24;
};

// An X window id; 0 is no window.
typedef uint64_t NativeWindow;

struct DesktopWindow {
    NativeWindow id = 0;
    // The owning process (_NET_WM_PID), or the window id when the window
    // does not name its process.
    int64_t owner = 0;
    bool hasPid = false;
    std::string title; // UTF-8
    // Not viewable, or hidden by the window manager (_NET_WM_STATE_HIDDEN).
    bool minimised = false;
};

// A window's icon: width × height pixels, rows top first, each pixel
// 0xAARRGGBB (non-premultiplied alpha).
struct DesktopIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

} // namespace Platform
} // namespace Zolva
