#include "platform/swscale/Scale.h"

#include <mutex>
#include <new>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

struct ScaleContext {
    SwsContext* sws = nullptr;
    // 32-bit pictures of the same size go through 24-bit rows: libswscale
    // converts 32 to 24 bits and 24-bit BGR to planar 4:2:0 with dedicated
    // routines, but has none from 32 bits straight to 4:2:0 and would take
    // its generic scaler (about three times the cost of both steps).
    SwsContext* toBgr24 = nullptr;
    std::vector<uint8_t> bgr24;
    int srcWidth = 0;
    int srcHeight = 0;
    int srcBytesPerPixel = 0;
    int dstWidth = 0;
    int dstHeight = 0;
    bool swapChroma = false;
};

namespace {

// libav's log goes to stderr; the program prints nothing unless asked.
void quietLibav()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool srcFormat(int32_t code, AVPixelFormat& fmt, int& bytesPerPixel)
{
    switch (code) {
    case SCALE_SRC_RGB24:
        fmt = AV_PIX_FMT_RGB24;
        bytesPerPixel = 3;
        return true;
    case SCALE_SRC_BGR24:
        fmt = AV_PIX_FMT_BGR24;
        bytesPerPixel = 3;
        return true;
    case SCALE_SRC_BGRA:
        fmt = AV_PIX_FMT_BGR0;
        bytesPerPixel = 4;
        return true;
    default:
        return false;
    }
}

} // namespace

SCALE_HANDLE SCALE_open(const ScaleOpenParam* param)
{
    if (param == nullptr || param->srcWidth <= 0 || param->srcHeight <= 0 || param->dstWidth <= 0 ||
        param->dstHeight <= 0)
        return nullptr;
    AVPixelFormat in = AV_PIX_FMT_NONE;
    int bpp = 0;
    if (!srcFormat(param->srcFormat, in, bpp))
        return nullptr;
    if (param->dstFormat != SCALE_DST_I420 && param->dstFormat != SCALE_DST_YV12)
        return nullptr;
    quietLibav();

    // Without SWS_ACCURATE_RND a same-size conversion from 24-bit BGR takes
    // libswscale's unscaled routine (the capture's case): a fraction of the
    // generic path's cost, within a step of the accurate result.
    const int flags = param->flags == 0 ? SWS_FAST_BILINEAR : SWS_BICUBIC;
    const bool sameSize = param->srcWidth == param->dstWidth && param->srcHeight == param->dstHeight;
    auto* ctx = new (std::nothrow) ScaleContext;
    if (ctx == nullptr)
        return nullptr;
    if (in == AV_PIX_FMT_BGR0 && sameSize) {
        ctx->toBgr24 = sws_getContext(param->srcWidth, param->srcHeight, in, param->srcWidth, param->srcHeight,
                                      AV_PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
        try {
            ctx->bgr24.resize(size_t(param->srcWidth) * 3 * size_t(param->srcHeight));
        } catch (const std::bad_alloc&) {
            SCALE_close(ctx);
            return nullptr;
        }
        in = AV_PIX_FMT_BGR24;
        if (ctx->toBgr24 == nullptr) {
            SCALE_close(ctx);
            return nullptr;
        }
    }
    ctx->sws = sws_getContext(param->srcWidth, param->srcHeight, in, param->dstWidth, param->dstHeight,
                              AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    if (ctx->sws == nullptr) {
        SCALE_close(ctx);
        return nullptr;
    }
    ctx->srcWidth = param->srcWidth;
    ctx->srcHeight = param->srcHeight;
    ctx->srcBytesPerPixel = bpp;
    ctx->dstWidth = param->dstWidth;
    ctx->dstHeight = param->dstHeight;
    ctx->swapChroma = param->dstFormat == SCALE_DST_YV12;
    return ctx;
}

int SCALE_start(SCALE_HANDLE handle, const ScalePicture* src, const ScalePicture* dst)
{
    if (handle == nullptr || src == nullptr || dst == nullptr)
        return -1;
    const int64_t srcRow = int64_t(handle->srcWidth) * handle->srcBytesPerPixel;
    const int64_t chromaWidth = (handle->dstWidth + 1) / 2;
    if (src->planes[0] == nullptr || src->lineSizes[0] < srcRow)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (dst->planes[i] == nullptr || dst->lineSizes[i] < (i == 0 ? handle->dstWidth : chromaWidth))
            return -1;

    const uint8_t* in[4] = {src->planes[0], nullptr, nullptr, nullptr};
    int inStride[4] = {src->lineSizes[0], 0, 0, 0};
    if (handle->toBgr24 != nullptr) {
        uint8_t* const mid[4] = {handle->bgr24.data(), nullptr, nullptr, nullptr};
        const int midStride[4] = {handle->srcWidth * 3, 0, 0, 0};
        if (sws_scale(handle->toBgr24, in, inStride, 0, handle->srcHeight, mid, midStride) <= 0)
            return -1;
        in[0] = handle->bgr24.data();
        inStride[0] = midStride[0];
    }
    const int cb = handle->swapChroma ? 2 : 1;
    const int cr = handle->swapChroma ? 1 : 2;
    uint8_t* const out[4] = {dst->planes[0], dst->planes[cb], dst->planes[cr], nullptr};
    const int outStride[4] = {dst->lineSizes[0], dst->lineSizes[cb], dst->lineSizes[cr], 0};
    const int rows = sws_scale(handle->sws, in, inStride, 0, handle->srcHeight, out, outStride);
    return rows > 0 ? 0 : -1;
}

void SCALE_close(SCALE_HANDLE handle)
{
    if (handle == nullptr)
        return;
    sws_freeContext(handle->sws);
    sws_freeContext(handle->toBgr24);
    delete handle;
}
