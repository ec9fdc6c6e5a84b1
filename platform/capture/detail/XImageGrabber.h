// Reads a rectangle of a drawable into BGR rows: through a shared-memory
// image (XShm) when the server offers it and it works, else XGetImage.
// Owns its shared-memory segment; uses the caller's display, on the
// caller's thread. Include only from platform sources: it pulls in Xlib.
#pragma once

#include <cstddef>
#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace Zolva {
namespace Platform {
namespace Detail {

class CXImageGrabber {
public:
    explicit CXImageGrabber(Display* display);
    ~CXImageGrabber();
    CXImageGrabber(const CXImageGrabber&) = delete;
    CXImageGrabber& operator=(const CXImageGrabber&) = delete;

    // Reads width × height pixels at (x, y) of the drawable, which must lie
    // inside it, and writes them at `out` (rows of `stride` bytes). False on
    // an X error.
    bool read(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height, uint8_t* out,
              size_t stride);

    // Reads the rectangle into the shared-memory image and hands out its
    // rows when they hold 32-bit BGRX pixels (the common true-colour
    // layout); valid until the next read. False, reading nothing further,
    // without shared memory, for another layout or on an X error.
    bool readBgrx(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height,
                  const uint8_t*& rows, size_t& stride);

    bool usesSharedMemory() const { return m_shmWorks; }

private:
    bool readShm(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height, uint8_t* out,
                 size_t stride);
    bool ensureShmImage(Visual* visual, int depth, int width, int height);
    void releaseShmImage();

    Display* m_display;
    bool m_shmWorks;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    bool m_attached = false;
    Visual* m_imageVisual = nullptr;
    int m_imageDepth = 0;
};

// True when the image's pixels are 32-bit words of blue, green, red and an
// unused byte in memory order.
bool isBgrx(const XImage* image);

// Converts the pixels of an image into BGR rows.
void convertToBgr(const XImage* image, int width, int height, uint8_t* out, size_t stride);

} // namespace Detail
} // namespace Platform
} // namespace Zolva
