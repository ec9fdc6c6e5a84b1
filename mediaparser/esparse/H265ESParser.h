// H.265 elementary-stream parser: picture size (uncropped, as coded), frame
// rate from the VPS or VUI timing and the frame sub type from the slice
// segment headers of an Annex B buffer.
//
// Keeps the parameter-set fields that slice headers depend on; each unit is
// read from a local copy of at most 256 bytes.
#pragma once

#include "mediaparser/esparse/ESParser.h"

namespace Zolva {
namespace StreamParser {

class CSPBitReader;

class CH265ESParser : public CESParser {
public:
    CH265ESParser();
    ~CH265ESParser() override;

    // Fills framesubtype, rate, width, height and picstructure; P, B and
    // unrecognised frames take rate, size and structure of the last I frame.
    // Returns the result of Parse_SP.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    int GetFrameType(const uint8_t* data, int len) override;
    int GetEncodeType() override { return kEncodeH265; }
    bool HasPicture(const uint8_t* data, int len) override;
    bool IsFrameStart(const uint8_t* data, int len) override;

    static bool isSliceType(int nalType);

    // Every NAL unit of the buffer into record (whose sub type the caller
    // sets to -1): 0, or -1 for no data, a set forbidden bit or an empty
    // parameter-set or slice unit.
    int Parse_SP(const uint8_t* data, int len, ESPictureInfo& record);
    // Parameter-set and slice payloads behind the two NAL header bytes.
    int ParseSPS(const uint8_t* unit, int len, ESPictureInfo& record);
    int ParseSlice(const uint8_t* unit, int len, int nalType, ESPictureInfo& record);

private:
    int parseNALUnit(const uint8_t* unit, int len, ESPictureInfo& record);
    int parseVPS(const uint8_t* unit, int len, ESPictureInfo& record);
    int parsePPS(const uint8_t* unit, int len);

    ESPictureInfo m_keyFrame;
    int32_t m_vpsId = 0;
    int32_t m_spsId = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_log2MinCbMinus3 = 0;
    int32_t m_log2DiffMaxMinCb = 0;
    int32_t m_frameFieldInfoPresent = 0;
    int32_t m_ppsId = 0;
    int32_t m_ppsSpsId = 0;
    int32_t m_dependentSliceSegmentsEnabled = 0;
    int32_t m_numExtraSliceHeaderBits = 0;
};

} // namespace StreamParser
} // namespace Zolva
