// H.264 elementary-stream parser: picture size after cropping, frame rate
// from the VUI timing, frame sub type from the slice headers, frame/field
// structure and frame_num, read from Annex B data (00 00 01 start codes).
//
// Reads at most the first 256 bytes of each SPS or slice NAL unit, into a
// local buffer; no heap allocation. One object serves one stream.
#pragma once

#include "mediaparser/esparse/ESParser.h"

namespace Zolva {
namespace StreamParser {

class CSPBitReader;

struct H264SpsInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
    int32_t interlaced = 0; // frame_mbs_only_flag == 0
};

struct H264SliceInfo {
    int32_t subType = 0;    // 0 I, 1 P, 2 B, -1 other
    int32_t firstMb = 0;    // first_mb_in_slice
    int32_t sliceType = 0;  // slice_type as coded
    int32_t frameNum = 0;
    int32_t structure = 0;  // 1 top field, 2 bottom field, 3 frame
};

class CH264ESParser : public CESParser {
public:
    CH264ESParser();
    ~CH264ESParser() override;

    // Fills framesubtype, rate, width, height and picstructure; P and B
    // frames inherit rate, size and structure of the last key frame.
    int ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info) override;
    // Sub type of the first slice, read without emulation-prevention removal.
    int GetFrameType(const uint8_t* data, int len) override;
    int GetEncodeType() override { return kEncodeH264; }
    bool HasPicture(const uint8_t* data, int len) override;
    bool IsFrameStart(const uint8_t* data, int len) override;

    // One NAL unit from its start code; accumulates into picture. -1 for null.
    virtual int ParseNAL(const uint8_t* nal, int len, int nalType, ESPictureInfo& picture);
    // An SPS NAL unit, `nal` at or before its start code. sps is cleared
    // first and stays zero when the SPS cannot be used.
    virtual int ParseSPS(const uint8_t* nal, int len, H264SpsInfo& sps);
    // A slice NAL unit (type 1 or 5); all five words are set.
    virtual int ParseSlice(const uint8_t* nal, int len, H264SliceInfo& slice);
    // Structure of the last slice of the buffer; 0 when there is none.
    virtual int GetPictureStructure(const uint8_t* data, int len);

private:
    void ScanNALs(const uint8_t* data, int len, ESPictureInfo& picture);
    int readFrameNum(CSPBitReader& br);
    int readStructure(CSPBitReader& br);

    ESPictureInfo m_keyFrame;
    int32_t m_frameMbsOnly = 1;
    int32_t m_log2MaxFrameNumMinus4 = 0;
    ESPictureInfo m_lastSps;
};

} // namespace StreamParser
} // namespace Zolva
