// Sorenson H.263 (FLV codec id 2) picture-header parser: picture size and
// picture type. Remembers the type of the last parsed picture.
#pragma once

#include "mediaparser/esparse/ESParser.h"

namespace Zolva {
namespace StreamParser {

class CFLV1ESParser : public CESParser {
public:
    CFLV1ESParser();
    ~CFLV1ESParser() override;

    // Writes width, height, framesubtype (0 intra, 1 inter, 2 disposable
    // inter) and rate 25. Always answers -1, as callers expect of it.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    // The picture type of the last ParseFrame, whatever the data.
    int GetFrameType(const uint8_t* data, int len) override { return m_pictureType; }
    int GetEncodeType() override { return kEncodeFLV1; }
    // True when the first 17 bits are the picture start code.
    bool HasPicture(const uint8_t* data, int len) override;
    bool IsFrameStart(const uint8_t* data, int len) override { return true; }

private:
    int32_t m_pictureType = -1;
};

} // namespace StreamParser
} // namespace Zolva
