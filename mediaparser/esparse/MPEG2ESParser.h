// MPEG-2 video elementary-stream parser: picture size and frame rate from
// the sequence header and its extension, frame sub type and picture structure
// from the picture coding extension. Keeps the last sequence header's values.
#pragma once

#include "mediaparser/esparse/ESParser.h"

namespace Zolva {
namespace StreamParser {

class CSPBitReader;

class CMPEG2ESParser : public CESParser {
public:
    // ParseFrame results besides 0 (a slice was reached).
    enum {
        kEndOfData = -1,      // also: a sequence header of size 0
        kBadAspectRatio = -2,
        kBadFrameRate = -3,
        kExtensionOutOfPlace = -4,
    };

    CMPEG2ESParser();
    ~CMPEG2ESParser() override;

    // Reads the headers up to the first slice: framesubtype and picstructure
    // from the picture coding extension, width, height and rate at a picture
    // or user-data start code.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    int GetFrameType(const uint8_t* data, int len) override;
    int GetEncodeType() override { return kEncodeMPEG2; }
    bool HasPicture(const uint8_t* data, int len) override;
    bool IsFrameStart(const uint8_t* data, int len) override { return true; }

    // Frames per second of a frame_rate_code (1..12); 0 for a refused code.
    // The NTSC rates (24000/1001 and its relatives) are given truncated, as
    // the H.264 parser gives its timing rates.
    static int32_t frameRateOfCode(uint32_t code);

private:
    int parseSequenceHeader(CSPBitReader& br);
    int parseExtension(CSPBitReader& br, uint32_t previousStartCode, SP_FRAME_INFO& info);
    void parseSequenceExtension(CSPBitReader& br);
    void parseSequenceDisplayExtension(CSPBitReader& br);
    void parsePictureCodingExtension(CSPBitReader& br, SP_FRAME_INFO& info);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rate = 0;
};

} // namespace StreamParser
} // namespace Zolva
