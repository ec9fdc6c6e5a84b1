// Common interface of the elementary-stream parsers (H.264, H.265, MPEG-2,
// FLV1, MPEG-4, SVAC): they describe a video frame held in a caller's buffer
// and find picture and access-unit boundaries. They never copy or keep
// picture data; their only state is what the last parameter sets said.
#pragma once

#include <cstdint>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

// Encode-type codes of the frame record's "encodetype" word.
enum ESEncodeType : int32_t {
    kEncodeMPEG4 = 1,
    kEncodeH264 = 4,
    kEncodeMPEG2 = 9,
    kEncodeSVAC = 11,
    kEncodeH265 = 12,
    kEncodeFLV1 = 46,
};

// Frame sub types of the frame record.
enum ESFrameSubType : int32_t {
    kSubTypeUnknown = -1,
    kSubTypeI = 0,
    kSubTypeP = 1,
    kSubTypeB = 2,
};

// Per-buffer picture description, accumulated over the NAL units of a buffer.
struct ESPictureInfo {
    int32_t subType = 0;
    int32_t rate = 0;      // frames per second
    int32_t width = 0;
    int32_t height = 0;
    int32_t structure = 0; // bits: 1 top field, 2 bottom field; 3 frame
};

class CESParser {
public:
    virtual ~CESParser() = default;
    // Describes the frame in data: writes framesubtype, rate, width, height
    // and picstructure of info (each parser says which of them).
    virtual int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) = 0;
    // 0 I, 1 P, 2 B, -1 not recognised.
    virtual int GetFrameType(const uint8_t* data, int len) = 0;
    virtual int GetEncodeType() = 0;
    // True when the buffer holds the start of a coded picture.
    virtual bool HasPicture(const uint8_t* data, int len) = 0;
    // True when the buffer begins a new access unit.
    virtual bool IsFrameStart(const uint8_t* data, int len) = 0;
};

} // namespace StreamParser
} // namespace Zolva
