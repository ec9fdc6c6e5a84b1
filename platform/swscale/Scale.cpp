#include "platform/swscale/Scale.h"

#include <mutex>
#include <new>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

struct ScaleContext {
    SwsContext* sws = nullptr;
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

    const int flags = (param->flags == 0 ? SWS_FAST_BILINEAR : SWS_BICUBIC) | SWS_ACCURATE_RND;
    SwsContext* sws = sws_getContext(param->srcWidth, param->srcHeight, in, param->dstWidth, param->dstHeight,
                                     AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    if (sws == nullptr)
        return nullptr;
    auto* ctx = new (std::nothrow) ScaleContext;
    if (ctx == nullptr) {
        sws_freeContext(sws);
        return nullptr;
    }
    ctx->sws = sws;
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

    const uint8_t* const in[4] = {src->planes[0], nullptr, nullptr, nullptr};
    const int inStride[4] = {src->lineSizes[0], 0, 0, 0};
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
    delete handle;
}
