#include "platform/h264_enc/H264Enc.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <x264.h>
}

struct X264EncContext {
    x264_t* encoder = nullptr;
    int width = 0;
    int height = 0;
    int64_t pts = 0;
    bool forceKey = true;
};

namespace {

const int maxDimension = 16384;

bool validSize(int32_t v)
{
    return v > 0 && v <= maxDimension && v % 2 == 0;
}

const char* profileName(int32_t profile)
{
    switch (profile) {
    case 0:
        return "baseline";
    case 1:
        return "main";
    default:
        return "high";
    }
}

} // namespace

X264_ENC_HANDLE X264_Enc_Open(const EncOpenParam* param)
{
    if (param == nullptr || !validSize(param->width) || !validSize(param->height))
        return nullptr;
    if (param->bFrames != 0 || (param->rateControl != 0 && param->rateControl != 2))
        return nullptr;

    const int fps = param->frameRate > 0 ? param->frameRate : 25;
    const int bitrate = param->bitrate > 0 ? param->bitrate : 2048;
    const int speed = std::clamp<int32_t>(param->speed, 0, 9);

    x264_param_t p;
    if (x264_param_default_preset(&p, x264_preset_names[speed], "zerolatency") < 0)
        return nullptr;
    p.i_log_level = X264_LOG_NONE;
    p.i_csp = X264_CSP_I420;
    p.i_width = param->width;
    p.i_height = param->height;
    p.i_threads = param->threads > 0 ? param->threads : X264_THREADS_AUTO;
    p.i_bframe = 0;
    p.i_keyint_max = param->keyInterval > 0 ? param->keyInterval : fps;
    p.i_keyint_min = std::min(p.i_keyint_min, p.i_keyint_max);
    if (param->level > 0)
        p.i_level_idc = param->level;

    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = bitrate;
    p.rc.i_vbv_max_bitrate = bitrate;
    p.rc.i_vbv_buffer_size = bitrate;

    // Constant frame rate with timing in the VUI: the reader takes the rate
    // from the stream.
    p.b_vfr_input = 0;
    p.i_fps_num = static_cast<uint32_t>(fps);
    p.i_fps_den = 1;
    p.i_timebase_num = 1;
    p.i_timebase_den = static_cast<uint32_t>(fps);

    p.b_annexb = 1;
    p.b_repeat_headers = 1;
    p.b_aud = 0;

    if (x264_param_apply_profile(&p, profileName(param->profile)) < 0)
        return nullptr;

    auto* ctx = new (std::nothrow) X264EncContext;
    if (ctx == nullptr)
        return nullptr;
    ctx->encoder = x264_encoder_open(&p);
    if (ctx->encoder == nullptr) {
        delete ctx;
        return nullptr;
    }
    ctx->width = param->width;
    ctx->height = param->height;
    return ctx;
}

int X264_Enc_Start(X264_ENC_HANDLE handle, const EncInput* input, EncOutput* output)
{
    if (handle == nullptr || input == nullptr || output == nullptr || output->buffer == nullptr)
        return -1;
    output->length = 0;
    output->frameType = ENC_FRAME_NONE;
    for (uint8_t* plane : input->planes)
        if (plane == nullptr)
            return -1;

    const int64_t defaultCapacity = int64_t(handle->width) * handle->height * 3 / 4;
    const int64_t capacity = output->capacity > 0 ? output->capacity : defaultCapacity;
    const int chromaWidth = handle->width / 2;

    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int i = 0; i < 3; ++i) {
        const int minimum = i == 0 ? handle->width : chromaWidth;
        const int given = input->lineSizes[i];
        if (given != 0 && given < minimum)
            return -1;
        in.img.plane[i] = input->planes[i];
        in.img.i_stride[i] = given != 0 ? given : minimum;
    }
    in.i_pts = handle->pts++;
    if (input->forceKeyFrame != 0 || handle->forceKey)
        in.i_type = X264_TYPE_IDR;

    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    const int bytes = x264_encoder_encode(handle->encoder, &nals, &count, &in, &out);
    if (bytes < 0) {
        handle->forceKey = true;
        return -1;
    }
    if (bytes == 0 || count <= 0)
        return 0;
    if (bytes > capacity) {
        handle->forceKey = true;
        return -2;
    }
    // x264 lays the payloads of one call end to end.
    std::memcpy(output->buffer, nals[0].p_payload, static_cast<size_t>(bytes));
    output->length = bytes;
    output->frameType = out.b_keyframe ? ENC_FRAME_KEY : ENC_FRAME_P;
    handle->forceKey = false;
    return bytes;
}

void X264_Enc_Close(X264_ENC_HANDLE handle)
{
    if (handle == nullptr)
        return;
    x264_encoder_close(handle->encoder);
    delete handle;
}
