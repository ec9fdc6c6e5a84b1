// SVAC video elementary-stream parser: picture size and frame rate from the
// sequence header, frame sub type from the picture units. Its parameter-set
// and slice readers mirror the H.264 parser's, so callers treat SVAC like
// H.264. Keeps only the progressive flag of the last sequence header.
#pragma once

#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/esparse/H264ESParser.h"

namespace Zolva {
namespace StreamParser {

struct SvacSpsInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
    int32_t reserved = 0;
};

class CSvacESParser : public CESParser {
public:
    CSvacESParser() = default;
    ~CSvacESParser() override = default;

    // framesubtype from the first picture unit (0 IDR, 1 other, -1 none);
    // width, height and rate from a sequence header when there is one.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    // 0 when the first picture unit is an IDR picture, else 1.
    int GetFrameType(const uint8_t* data, int len) override;
    int GetEncodeType() override { return kEncodeSVAC; }
    bool HasPicture(const uint8_t* data, int len) override;
    bool IsFrameStart(const uint8_t* data, int len) override;

    // A sequence header unit, `nal` at or before its start code.
    virtual int ParseSPS(const uint8_t* nal, int len, SvacSpsInfo& sps);
    // A picture unit, `nal` at or before its start code; all five words set.
    virtual int ParseSlice(const uint8_t* nal, int len, H264SliceInfo& slice);

    // NAL unit type of the byte behind a start code.
    static int nalType(uint8_t header) { return (header >> 2) & 0x0F; }

private:
    int32_t m_progressiveFlag = 0;
};

} // namespace StreamParser
} // namespace Zolva
