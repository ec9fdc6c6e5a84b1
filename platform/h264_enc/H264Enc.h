// X264_Enc_Open / X264_Enc_Start / X264_Enc_Close: the software H.264
// encoder of the capture path, over libx264. Every picture in gives one
// access unit out (no B-frames, no look-ahead): an Annex B byte stream with
// SPS and PPS in front of every key frame and VUI timing, so a parser finds
// the frame rate. A handle is used by one thread at a time.
#pragma once

#include <cstdint>

// Open parameters, 23 words of 32 bits. Words the layer does not read are
// reserved and should be 0.
struct EncOpenParam {
    int32_t width;         // 0: luma width in pixels, even
    int32_t height;        // 1: luma height in pixels, even
    int32_t bitrate;       // 2: average bit rate in kbit/s (0 or less: 2048)
    int32_t frameRate;     // 3: pictures per second (0 or less: 25)
    int32_t reserved4;     // 4
    int32_t reserved5;     // 5
    int32_t keyInterval;   // 6: pictures from one key frame to the next (0 or less: one second)
    int32_t bFrames;       // 7: must be 0; pictures are never reordered
    int32_t rateControl;   // 8: 2 = average bit rate, the only mode
    int32_t threads;       // 9: slice threads (0: chosen by the library)
    int32_t profile;       // 10: 0 baseline, 1 main, 2 high
    int32_t reopen;        // 11: 0 first open, -1 reopen (informative)
    int32_t level;         // 12: level_idc times 10, -1 automatic
    int32_t speed;         // 13: 0 fastest .. 9 slowest; 2 suits live capture
    int32_t reserved[9];   // 14 to 22
};

// One picture in: planar YUV 4:2:0 of the opened size.
struct EncInput {
    uint8_t* planes[3];    // Y, Cb, Cr
    int32_t lineSizes[3];  // 0: width, width / 2, width / 2
    int32_t forceKeyFrame; // non-zero: encode this picture as a key frame
    int32_t reserved[8];
};

enum EncFrameType : int32_t {
    ENC_FRAME_NONE = 0,
    ENC_FRAME_KEY = 1,
    ENC_FRAME_P = 2,
};

struct EncOutput {
    int32_t frameType;  // out: EncFrameType of the produced access unit
    uint8_t* buffer;    // where the access unit is written
    int32_t length;     // in: 0; out: bytes written
    int32_t capacity;   // bytes the buffer holds; 0: width × height × 3 / 4 of the opened size
};

typedef struct X264EncContext* X264_ENC_HANDLE;

// Null for a missing parameter block, a size that is not positive and even
// (or above 16384), B-frames, another rate control, or a refused x264 open.
X264_ENC_HANDLE X264_Enc_Open(const EncOpenParam* param);
// Encodes one picture. Answers the bytes written (0 when x264 produced
// nothing), -1 for bad arguments or an x264 failure, -2 when the access
// unit does not fit the buffer. After a failure the next picture is
// encoded as a key frame, so a reader never sees a frame whose reference
// was dropped.
int X264_Enc_Start(X264_ENC_HANDLE handle, const EncInput* input, EncOutput* output);
// Null is allowed.
void X264_Enc_Close(X264_ENC_HANDLE handle);
