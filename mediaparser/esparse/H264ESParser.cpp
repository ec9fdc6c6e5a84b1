#include "mediaparser/esparse/H264ESParser.h"

#include "infra/utils/SPBitReader.h"
#include "mediaparser/esparse/NalScan.h"
#include "mediaparser/esparse/Rbsp.h"

namespace Zolva {
namespace StreamParser {

namespace {

bool isStartCode(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

int mapSliceType(uint32_t sliceType)
{
    switch (sliceType) {
    case 0: case 5: return kSubTypeP;
    case 1: case 6: return kSubTypeB;
    case 2: case 7: return kSubTypeI;
    default: return kSubTypeUnknown;
    }
}

void skipScalingList(CSPBitReader& br, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int delta = br.readSE();
            next = int((int64_t(last) + delta + 256) % 256);
            if (next < 0)
                next += 256;
        }
        if (next != 0)
            last = next;
        if (br.overrun())
            return;
    }
}

bool hasChromaFormatFields(uint32_t profile)
{
    // High profiles and their relatives carry chroma_format_idc and the bit
    // depths; without these the rest of the SPS would be misread.
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135: case 144:
        return true;
    default:
        return false;
    }
}

int32_t timingRate(uint32_t numUnitsInTick, uint32_t timeScale)
{
    // time_scale / (2 * num_units_in_tick) as signed 32-bit values, computed
    // without overflow.
    int32_t divisor = int32_t(uint32_t(numUnitsInTick * 2u));
    int32_t ts = int32_t(timeScale);
    if (divisor == 0)
        return 0;
    if (divisor == -1 && ts == INT32_MIN)
        return INT32_MIN;
    return ts / divisor;
}

} // namespace

CH264ESParser::CH264ESParser()
{
    m_keyFrame.subType = kSubTypeUnknown;
}

CH264ESParser::~CH264ESParser() = default;

void CH264ESParser::ScanNALs(const uint8_t* data, int len, ESPictureInfo& picture)
{
    if (!data || len <= 3)
        return;
    int i = 0;
    while (i < len - 3) {
        if (!isStartCode(data + i)) {
            ++i;
            continue;
        }
        int type = data[i + 3] & 0x1F;
        int j = i + 3;
        while (j < len - 3 && !isStartCode(data + j))
            ++j;
        if (j < len - 3) {
            ParseNAL(data + i, j - i, type, picture);
            i = j;
        } else {
            ParseNAL(data + i, len - i, type, picture);
            break;
        }
    }
}

int CH264ESParser::ParseNAL(const uint8_t* nal, int len, int nalType, ESPictureInfo& picture)
{
    if (!nal)
        return -1;
    if (nalType == 1 || nalType == 5) {
        H264SliceInfo s;
        ParseSlice(nal, len, s);
        picture.structure |= s.structure;
        if (s.subType == kSubTypeI)
            picture.subType = kSubTypeI;
        else if (picture.subType != 0 || s.structure == 3)
            picture.subType = s.subType;
    } else if (nalType == 7) {
        H264SpsInfo p;
        ParseSPS(nal, len, p);
        picture.width = p.width;
        picture.height = p.height;
        picture.rate = p.rate;
    }
    return 0;
}

int CH264ESParser::ParseSPS(const uint8_t* nal, int len, H264SpsInfo& sps)
{
    sps = H264SpsInfo();
    if (!nal || len <= 0)
        return 0;
    uint8_t buf[kRbspWorkBytes];
    int n = prepareRbsp(nal, len, buf, 1);
    CSPBitReader br(buf, size_t(n));

    uint32_t profile = br.readBits(8);
    br.skipBits(4); // constraint_set0..3
    br.skipBits(4); // the rest of the constraint byte
    br.skipBits(8); // level_idc
    br.readUE();    // seq_parameter_set_id

    uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    if (hasChromaFormatFields(profile)) {
        chromaFormat = br.readUE();
        if (chromaFormat == 3)
            separatePlanes = br.readBit() != 0;
        br.readUE(); // bit_depth_luma_minus8
        br.readUE(); // bit_depth_chroma_minus8
        br.readBit(); // qpprime_y_zero_transform_bypass_flag
        if (br.readBit()) { // seq_scaling_matrix_present_flag
            int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i)
                if (br.readBit())
                    skipScalingList(br, i < 6 ? 16 : 64);
        }
    }

    m_log2MaxFrameNumMinus4 = int32_t(br.readUE());

    uint32_t pocType = br.readUE();
    if (pocType == 0) {
        br.readUE();
    } else if (pocType == 1) {
        br.readBit();
        br.readSE();
        br.readSE();
        uint32_t cycle = br.readUE();
        if (cycle >= 16)
            return 0;
        for (uint32_t i = 0; i < cycle; ++i)
            br.readSE();
    } else if (pocType != 2) {
        return 0;
    }

    br.readUE();  // max_num_ref_frames
    br.readBit(); // gaps_in_frame_num_value_allowed_flag
    int64_t width = (int64_t(br.readUE()) + 1) * 16;
    int64_t mapHeight = (int64_t(br.readUE()) + 1) * 16;
    int frameMbsOnly = int(br.readBit());
    m_frameMbsOnly = frameMbsOnly;
    int64_t height = (2 - frameMbsOnly) * mapHeight;
    int interlaced = 0;
    if (!frameMbsOnly) {
        interlaced = 1;
        br.readBit(); // mb_adaptive_frame_field_flag
    }
    br.readBit(); // direct_8x8_inference_flag

    if (br.readBit()) { // frame_cropping_flag
        int64_t left = br.readUE(), right = br.readUE();
        int64_t top = br.readUE(), bottom = br.readUE();
        // Crop units follow the chroma sampling (4:2:0 halves both ways,
        // 4:2:2 only across, 4:4:4 and monochrome not at all).
        int64_t subW = 2, subH = 2;
        if (separatePlanes || chromaFormat == 0 || chromaFormat == 3) {
            subW = 1;
            subH = 1;
        } else if (chromaFormat == 2) {
            subH = 1;
        }
        width -= subW * (left + right);
        height -= subH * (2 - frameMbsOnly) * (top + bottom);
    }

    int32_t rate = 0;
    if (br.readBit()) { // vui_parameters_present_flag
        if (br.readBit()) { // aspect_ratio_info_present_flag
            if (br.readBits(8) == 255)
                br.skipBits(32);
        }
        if (br.readBit())
            br.readBit();
        if (br.readBit()) { // video_signal_type_present_flag
            br.skipBits(4);
            if (br.readBit())
                br.skipBits(24);
        }
        if (br.readBit()) { // chroma_loc_info_present_flag
            br.readUE();
            br.readUE();
        }
        if (br.readBit()) { // timing_info_present_flag
            uint32_t units = br.readBits(32);
            uint32_t scale = br.readBits(32);
            br.readBit(); // fixed_frame_rate_flag
            rate = timingRate(units, scale);
        }
    }
    if (rate == 0)
        rate = 25;

    auto clampInt = [](int64_t v) {
        return int32_t(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    sps.width = clampInt(width);
    sps.height = clampInt(height);
    sps.rate = rate;
    sps.interlaced = interlaced;
    m_lastSps = ESPictureInfo();
    m_lastSps.width = sps.width;
    m_lastSps.height = sps.height;
    m_lastSps.rate = sps.rate;
    return 0;
}

int CH264ESParser::readFrameNum(CSPBitReader& br)
{
    // A damaged SPS can give any value: read at most a word.
    int bits = (m_log2MaxFrameNumMinus4 < -4 || m_log2MaxFrameNumMinus4 > 28) ? 32 : m_log2MaxFrameNumMinus4 + 4;
    return int(br.readBits(bits));
}

int CH264ESParser::readStructure(CSPBitReader& br)
{
    int structure = 0;
    if (m_frameMbsOnly == 0 && br.readBit())
        structure = br.readBit() ? 2 : 1;
    return structure == 0 ? 3 : structure;
}

int CH264ESParser::ParseSlice(const uint8_t* nal, int len, H264SliceInfo& slice)
{
    uint8_t buf[kRbspWorkBytes];
    int n = prepareRbsp(nal, len, buf, 1);
    CSPBitReader br(buf, size_t(n));
    slice.firstMb = int32_t(br.readUE());
    uint32_t type = br.readUE();
    slice.sliceType = int32_t(type);
    slice.subType = mapSliceType(type);
    br.readUE(); // pic_parameter_set_id
    slice.frameNum = readFrameNum(br);
    slice.structure = readStructure(br);
    return 0;
}

int CH264ESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    ESPictureInfo picture;
    ScanNALs(data, len, picture);
    if (picture.subType != 0) {
        info.framesubtype = picture.subType;
        info.rate = m_keyFrame.rate;
        info.width = m_keyFrame.width;
        info.height = m_keyFrame.height;
        info.picstructure = m_keyFrame.structure;
        return 0;
    }
    info.framesubtype = kSubTypeI;
    if (picture.width != 0 && picture.height != 0) {
        m_keyFrame = picture;
    } else {
        m_keyFrame = m_lastSps;
    }
    info.rate = m_keyFrame.rate;
    info.width = m_keyFrame.width;
    info.height = m_keyFrame.height;
    info.picstructure = picture.structure;
    return 0;
}

int CH264ESParser::GetFrameType(const uint8_t* data, int len)
{
    if (!data)
        return kSubTypeUnknown;
    for (int i = 0; i + 4 < len; ++i) {
        if (!isStartCode(data + i))
            continue;
        int type = data[i + 3] & 0x1F;
        if (type != 1 && type != 5)
            continue;
        CSPBitReader br(data + i + 4, size_t(len - i - 4));
        br.readUE();
        return mapSliceType(br.readUE());
    }
    return kSubTypeUnknown;
}

int CH264ESParser::GetPictureStructure(const uint8_t* data, int len)
{
    if (!data)
        return 0;
    int structure = 0;
    for (int i = 0; i + 4 < len; ++i) {
        if (!isStartCode(data + i))
            continue;
        int type = data[i + 3] & 0x1F;
        if (type != 1 && type != 5)
            continue;
        CSPBitReader br(data + i + 4, size_t(len - i - 4));
        br.readUE();
        br.readUE();
        br.readUE();
        readFrameNum(br);
        structure = readStructure(br);
    }
    return structure;
}

bool CH264ESParser::HasPicture(const uint8_t* data, int len)
{
    return anyNalUnit(data, len, [&](int at) {
        const int type = data[at] & 0x1F;
        return type == 1 || type == 5;
    });
}

bool CH264ESParser::IsFrameStart(const uint8_t* data, int len)
{
    // SEI, parameter sets or a delimiter, or a slice whose first macroblock
    // is the picture's first.
    return anyNalUnit(data, len, [&](int at) {
        const int type = data[at] & 0x1F;
        if (type >= 6 && type <= 9)
            return true;
        return (type == 1 || type == 5) && at + 1 < len && data[at + 1] >= 0x80;
    });
}

} // namespace StreamParser
} // namespace Zolva
