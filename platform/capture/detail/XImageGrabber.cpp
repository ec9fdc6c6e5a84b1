#include "platform/capture/detail/XImageGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include <X11/Xutil.h>

#include "platform/capture/detail/XErrorTrap.h"

namespace Zolva {
namespace Platform {
namespace Detail {

namespace {

int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of `bits` bits to 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = lowestBit(mask);
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

bool isBgrx(const XImage* image)
{
    return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
           image->blue_mask == 0xff && image->byte_order == LSBFirst;
}

void convertToBgr(const XImage* image, int width, int height, uint8_t* out, size_t stride)
{
    const bool bgrx = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
    const bool lsb = image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
        const auto* src = reinterpret_cast<const uint8_t*>(image->data) + size_t(row) * image->bytes_per_line;
        uint8_t* dst = out + size_t(row) * stride;
        if (bgrx) {
            // The common true-colour layout: one 32-bit word per pixel.
            const int b = lsb ? 0 : 3, g = lsb ? 1 : 2, r = lsb ? 2 : 1;
            for (int col = 0; col < width; ++col, src += 4, dst += 3) {
                dst[0] = src[b];
                dst[1] = src[g];
                dst[2] = src[r];
            }
            continue;
        }
        for (int col = 0; col < width; ++col, dst += 3) {
            const unsigned long pixel = XGetPixel(const_cast<XImage*>(image), col, row);
            dst[0] = channel(pixel, image->blue_mask);
            dst[1] = channel(pixel, image->green_mask);
            dst[2] = channel(pixel, image->red_mask);
        }
    }
}

CXImageGrabber::CXImageGrabber(Display* display)
    : m_display(display), m_shmWorks(XShmQueryExtension(display) == True)
{
}

CXImageGrabber::~CXImageGrabber()
{
    releaseShmImage();
}

bool CXImageGrabber::read(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height,
                          uint8_t* out, size_t stride)
{
    if (m_shmWorks && readShm(drawable, visual, depth, x, y, width, height, out, stride))
        return true;

    CXErrorTrap trap(m_display);
    XImage* image = XGetImage(m_display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr || trap.failed()) {
        if (image != nullptr)
            XDestroyImage(image);
        return false;
    }
    convertToBgr(image, width, height, out, stride);
    XDestroyImage(image);
    return true;
}

bool CXImageGrabber::readShm(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height,
                             uint8_t* out, size_t stride)
{
    if (!ensureShmImage(visual, depth, width, height))
        return false;
    CXErrorTrap trap(m_display);
    const Bool ok = XShmGetImage(m_display, drawable, m_image, x, y, AllPlanes);
    if (ok != True || trap.failed())
        return false; // a window gone or unmapped: the caller's fallback fails the same way
    convertToBgr(m_image, width, height, out, stride);
    return true;
}

bool CXImageGrabber::readBgrx(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height,
                              const uint8_t*& rows, size_t& stride)
{
    if (!m_shmWorks || !ensureShmImage(visual, depth, width, height) || !isBgrx(m_image))
        return false;
    CXErrorTrap trap(m_display);
    const Bool ok = XShmGetImage(m_display, drawable, m_image, x, y, AllPlanes);
    if (ok != True || trap.failed())
        return false;
    rows = reinterpret_cast<const uint8_t*>(m_image->data);
    stride = size_t(m_image->bytes_per_line);
    return true;
}

bool CXImageGrabber::ensureShmImage(Visual* visual, int depth, int width, int height)
{
    if (m_image != nullptr && m_image->width == width && m_image->height == height && m_imageVisual == visual &&
        m_imageDepth == depth)
        return true;
    releaseShmImage();

    m_image = XShmCreateImage(m_display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m_shm,
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (m_image == nullptr) {
        m_shmWorks = false;
        return false;
    }
    const size_t bytes = size_t(m_image->bytes_per_line) * size_t(m_image->height);
    m_shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shm.shmid < 0) {
        releaseShmImage();
        m_shmWorks = false;
        return false;
    }
    m_shm.shmaddr = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes away with the last
    // detach, even when the process dies.
    shmctl(m_shm.shmid, IPC_RMID, nullptr);
    if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) {
        m_shm.shmaddr = nullptr;
        releaseShmImage();
        m_shmWorks = false;
        return false;
    }
    m_image->data = m_shm.shmaddr;
    m_shm.readOnly = False;
    {
        // A server on another host cannot attach the segment.
        CXErrorTrap trap(m_display);
        const Bool ok = XShmAttach(m_display, &m_shm);
        m_attached = ok == True && !trap.failed();
    }
    if (!m_attached) {
        releaseShmImage();
        m_shmWorks = false;
        return false;
    }
    m_imageVisual = visual;
    m_imageDepth = depth;
    return true;
}

void CXImageGrabber::releaseShmImage()
{
    if (m_attached) {
        CXErrorTrap trap(m_display);
        XShmDetach(m_display, &m_shm);
        m_attached = false;
    }
    if (m_image != nullptr) {
        m_image->data = nullptr; // the segment is not Xlib's to free
        XDestroyImage(m_image);
        m_image = nullptr;
    }
    if (m_shm.shmaddr != nullptr) {
        shmdt(m_shm.shmaddr);
        m_shm.shmaddr = nullptr;
    }
    m_shm = XShmSegmentInfo{};
    m_imageVisual = nullptr;
    m_imageDepth = 0;
}

} // namespace Detail
} // namespace Platform
} // namespace Zolva
