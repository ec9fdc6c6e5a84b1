// SCALE_open / SCALE_start / SCALE_close: pixel-format conversion for the
// capture path (packed 24-bit pictures into planar YUV 4:2:0), over
// libswscale. A handle is used by one thread at a time; different handles
// are independent.
#pragma once

#include <cstdint>

// Pixel formats of the source side.
enum ScaleSrcFormat : int32_t {
    SCALE_SRC_RGB24 = 1, // bytes red, green, blue
    SCALE_SRC_BGR24 = 2, // bytes blue, green, red (what the screen grab delivers)
    SCALE_SRC_BGRA = 3,  // bytes blue, green, red, unused
};

// Pixel formats of the destination side.
enum ScaleDstFormat : int32_t {
    SCALE_DST_I420 = 1, // planes in the order Y, Cb, Cr
    // Planes in the order Y, Cr, Cb. The capture hands the chroma pointers
    // over in this order so that the bytes in memory come out as I420
    // (Y, then Cb, then Cr), which is the encoder's input.
    SCALE_DST_YV12 = 2,
};

// Ten 32-bit words.
struct ScaleOpenParam {
    int32_t srcWidth;
    int32_t srcHeight;
    int32_t srcLineWidth; // pixels per source row (informative; strides come with each picture)
    int32_t dstWidth;
    int32_t dstHeight;
    int32_t dstLineWidth; // pixels per luma row (informative)
    int32_t srcFormat;    // ScaleSrcFormat
    int32_t dstFormat;    // ScaleDstFormat
    int32_t flags;        // 0: fast bilinear; any other value: bicubic
    int32_t reserved;
};

struct ScalePicture {
    uint8_t* planes[4];
    int32_t lineSizes[4];
};

typedef struct ScaleContext* SCALE_HANDLE;

// Null for a size of 0 or below, an unknown format or a failed allocation.
SCALE_HANDLE SCALE_open(const ScaleOpenParam* param);
// Converts one picture of the opened size. 0 on success, -1 for a null
// handle or picture, a missing plane or a line size too small for the width.
int SCALE_start(SCALE_HANDLE handle, const ScalePicture* src, const ScalePicture* dst);
// Null is allowed.
void SCALE_close(SCALE_HANDLE handle);
