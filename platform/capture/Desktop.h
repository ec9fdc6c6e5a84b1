// CDesktop: one connection to the X display and what the capture needs of
// it: the screens (XRandR monitors), the top-level windows with their
// titles, owners and geometry, and grabbing a rectangle of the screen or of
// a window as 24-bit BGR rows, top row first.
//
// Owns its connection; not thread-safe: one thread uses an object at a
// time (each capture thread has its own). An X protocol error fails the
// call that caused it; a lost connection fails every call until the display
// can be opened again. Neither ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/DesktopTypes.h"

namespace Zolva {
namespace Platform {

struct DesktopInternal;

class CDesktop {
public:
    // The display named by $DISPLAY.
    CDesktop();
    // Null: $DISPLAY.
    explicit CDesktop(const char* displayName);
    ~CDesktop();
    CDesktop(const CDesktop&) = delete;
    CDesktop& operator=(const CDesktop&) = delete;

    // Opens the connection when it is not open (at most one attempt per
    // second after a failure).
    bool isOpen();

    // The monitors in the order the server lists them; the whole root
    // window when it lists none. False without a display.
    bool getScreens(std::vector<DesktopRect>& screens);
    // False for an index outside the list.
    bool getScreen(int index, DesktopRect& rect);
    // The root window, 0 without a display.
    NativeWindow rootWindow();

    // Top-level windows, the top of the stacking order first: the window
    // manager's client list (_NET_CLIENT_LIST_STACKING), else the children
    // of the root window.
    bool getWindows(std::vector<DesktopWindow>& windows);
    // The first window (from the top) that the task name "<owner>#<title>"
    // stands for; 0 when none does.
    NativeWindow findWindow(const std::string& taskName);
    bool windowExists(NativeWindow window);
    bool isMinimised(NativeWindow window);
    // window: its rectangle on the root window; client: the area the
    // application draws in, relative to the window's top-left corner. The
    // windows of the list are the applications' own windows (the window
    // manager's frame is their parent), so the client area is all of it.
    bool getWindowGeometry(NativeWindow window, DesktopRect& windowRect, DesktopRect& client);
    // The class part of WM_CLASS (UTF-8 as the client wrote it). False when
    // the window has none.
    bool getWindowClass(NativeWindow window, std::string& className);
    // The _NET_WM_ICON picture closest to `size` pixels (the smallest one
    // at least that large, else the largest). False when the window has no
    // usable icon; pictures larger than 1024 × 1024 are ignored.
    bool getWindowIcon(NativeWindow window, int size, DesktopIcon& icon);

    // Grabs width × height pixels at (x, y) of the drawable (the root window
    // or a top-level window) into `bgr`: rows of `stride` bytes, top row
    // first, three bytes per pixel (blue, green, red). Pixels outside the
    // drawable, or off the screen for a window, are black. False (nothing
    // written) for a bad size, a stride below width × 3, a window that is
    // not viewable, or a failed read.
    bool grab(NativeWindow drawable, int x, int y, int width, int height, uint8_t* bgr, size_t stride);
    // The same grab without a copy where it can be had: when the rectangle
    // lies wholly on the drawable and the shared-memory image holds 32-bit
    // BGRX pixels, `view` points into that image. Otherwise the pixels are
    // grabbed into `scratch` as BGR24 rows (resized to fit) and `view`
    // points there. The view is valid until the next call on this object.
    bool grabView(NativeWindow drawable, int x, int y, int width, int height, std::vector<uint8_t>& scratch,
                  PixelView& view);

    // Whether the last grabs could use shared memory (for diagnostics).
    bool usesSharedMemory() const;

private:
    DesktopInternal* m_internal;
};

// Top-level windows of $DISPLAY through a connection of its own, for
// callers that ask once (the window picker of the GUI).
bool listDesktopWindows(std::vector<DesktopWindow>& windows);

} // namespace Platform
} // namespace Zolva
