#include "mediaparser/esparse/H265ESParser.h"

#include <cstring>

#include "infra/utils/SPBitReader.h"
#include "mediaparser/esparse/NalScan.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kWorkBytes = 256;
constexpr int kMaxSubLayers = 7;
constexpr uint32_t kMaxShortTermSets = 64;
constexpr uint32_t kMaxDeltaPocs = 32;

// Copies the unit into buf (zero-filled) without the 03 of every 00 00 03,
// stopping when buf is full. Returns the bytes written.
int removeEmulationBytes(const uint8_t* src, int len, uint8_t (&buf)[kWorkBytes])
{
    std::memset(buf, 0, sizeof buf);
    int n = 0;
    int zeros = 0;
    for (int i = 0; i < len && n < kWorkBytes; ++i) {
        uint8_t b = src[i];
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        buf[n++] = b;
    }
    return n;
}

int findStartCode(const uint8_t* data, int from, int len)
{
    for (int i = from; i + 2 < len; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return -1;
}

void parseProfileTierLevel(CSPBitReader& br, bool profilePresent, int maxSubLayersMinus1)
{
    if (profilePresent)
        br.skipBits(8 + 32), br.skipBits(48);
    br.skipBits(8); // general_level_idc
    bool subProfile[kMaxSubLayers] = {};
    bool subLevel[kMaxSubLayers] = {};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        subProfile[i] = br.readBit() != 0;
        subLevel[i] = br.readBit() != 0;
    }
    if (maxSubLayersMinus1 > 0)
        br.skipBits(2 * (8 - maxSubLayersMinus1));
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (subProfile[i])
            br.skipBits(32), br.skipBits(32), br.skipBits(24);
        if (subLevel[i])
            br.skipBits(8);
    }
}

void skipSubLayerOrdering(CSPBitReader& br, int maxSubLayersMinus1)
{
    bool all = br.readBit() != 0;
    for (int i = all ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
        br.readUE();
        br.readUE();
        br.readUE();
    }
}

void skipScalingListData(CSPBitReader& br)
{
    for (int sizeId = 0; sizeId < 4; ++sizeId) {
        for (int matrixId = 0; matrixId < 6; matrixId += (sizeId == 3) ? 3 : 1) {
            if (!br.readBit()) {
                br.readUE();
                continue;
            }
            int coefs = 1 << (4 + 2 * sizeId);
            if (coefs > 64)
                coefs = 64;
            if (sizeId > 1)
                br.readSE();
            for (int i = 0; i < coefs && !br.overrun(); ++i)
                br.readSE();
        }
    }
}

// st_ref_pic_set(idx); false when the data cannot be a valid set.
bool skipShortTermRefPicSet(CSPBitReader& br, uint32_t idx, uint32_t numSets, uint32_t (&numDeltaPocs)[kMaxShortTermSets + 1])
{
    bool predicted = idx != 0 && br.readBit();
    if (predicted) {
        uint32_t deltaIdxMinus1 = 0;
        if (idx == numSets)
            deltaIdxMinus1 = br.readUE();
        br.readBit();  // delta_rps_sign
        br.readUE();   // abs_delta_rps_minus1
        if (deltaIdxMinus1 >= idx)
            return false;
        uint32_t ref = idx - (deltaIdxMinus1 + 1);
        uint32_t count = 0;
        for (uint32_t j = 0; j <= numDeltaPocs[ref]; ++j) {
            bool used = br.readBit() != 0;
            bool useDelta = true;
            if (!used)
                useDelta = br.readBit() != 0;
            if (used || useDelta)
                ++count;
        }
        numDeltaPocs[idx] = count;
    } else {
        uint32_t negative = br.readUE();
        uint32_t positive = br.readUE();
        if (negative > kMaxDeltaPocs / 2 || positive > kMaxDeltaPocs / 2)
            return false;
        for (uint32_t i = 0; i < negative + positive; ++i) {
            br.readUE();
            br.readBit();
        }
        numDeltaPocs[idx] = negative + positive;
    }
    return !br.overrun();
}

int ceilLog2(uint64_t v)
{
    int bits = 0;
    while ((uint64_t(1) << bits) < v && bits < 63)
        ++bits;
    return bits;
}

} // namespace

CH265ESParser::CH265ESParser()
{
    m_keyFrame.subType = kSubTypeUnknown;
}

CH265ESParser::~CH265ESParser() = default;

bool CH265ESParser::isSliceType(int nalType)
{
    return (nalType >= 0 && nalType <= 9) || (nalType >= 16 && nalType <= 21);
}

int CH265ESParser::Parse_SP(const uint8_t* data, int len, ESPictureInfo& record)
{
    if (!data || len <= 0)
        return -1;
    int pos = findStartCode(data, 0, len);
    if (pos < 0 || pos > 1)
        SP_LOG(::Zolva::Infra::printLevelWarn, "MAYBE something wrong in H265 data.\n");
    while (pos >= 0) {
        int begin = pos + 3;
        int next = findStartCode(data, begin, len);
        int end = next < 0 ? len : next;
        if (parseNALUnit(data + begin, end - begin, record) < 0)
            return -1;
        pos = next;
    }
    return 0;
}

int CH265ESParser::parseNALUnit(const uint8_t* unit, int len, ESPictureInfo& record)
{
    if (len <= 0)
        return 0;
    if (unit[0] & 0x80)
        return -1; // forbidden_zero_bit
    int type = (unit[0] >> 1) & 0x3F;
    const uint8_t* payload = unit + 2;
    int plen = len - 2;
    if (type == 32)
        return parseVPS(payload, plen, record);
    if (type == 33)
        return ParseSPS(payload, plen, record);
    if (type == 34)
        return parsePPS(payload, plen);
    if (isSliceType(type))
        return ParseSlice(payload, plen, type, record);
    return 0;
}

int CH265ESParser::parseVPS(const uint8_t* unit, int len, ESPictureInfo& record)
{
    if (!unit || len <= 0)
        return -1;
    uint8_t buf[kWorkBytes];
    int n = removeEmulationBytes(unit, len, buf);
    CSPBitReader br(buf, size_t(n));
    br.skipBits(4); // vps_video_parameter_set_id
    br.skipBits(1);
    br.skipBits(1);
    br.skipBits(6); // vps_max_layers_minus1
    int maxSubLayersMinus1 = int(br.readBits(3));
    br.skipBits(1);
    br.skipBits(16);
    if (maxSubLayersMinus1 >= kMaxSubLayers)
        return 0;
    parseProfileTierLevel(br, true, maxSubLayersMinus1);
    skipSubLayerOrdering(br, maxSubLayersMinus1);
    uint32_t maxLayerId = br.readBits(6);
    uint32_t numLayerSetsMinus1 = br.readUE();
    for (uint32_t i = 1; i <= numLayerSetsMinus1 && !br.overrun(); ++i)
        for (uint32_t j = 0; j <= maxLayerId && !br.overrun(); ++j)
            br.readBit();
    if (br.overrun())
        return 0;
    if (br.readBit()) { // vps_timing_info_present_flag
        uint32_t units = br.readBits(32);
        uint32_t scale = br.readBits(32);
        if (units != 0 && !br.overrun())
            record.rate = int32_t(scale / units);
    }
    return 0;
}

int CH265ESParser::ParseSPS(const uint8_t* unit, int len, ESPictureInfo& record)
{
    if (!unit || len <= 0)
        return -1;
    uint8_t buf[kWorkBytes];
    int n = removeEmulationBytes(unit, len, buf);
    CSPBitReader br(buf, size_t(n));
    m_vpsId = int32_t(br.readBits(4));
    int maxSubLayersMinus1 = int(br.readBits(3));
    br.skipBits(1);
    if (maxSubLayersMinus1 >= kMaxSubLayers)
        return 0;
    parseProfileTierLevel(br, true, maxSubLayersMinus1);
    m_spsId = int32_t(br.readUE());
    if (br.readUE() == 3) // chroma_format_idc
        br.skipBits(1);
    m_width = int32_t(br.readUE());
    m_height = int32_t(br.readUE());
    record.width = m_width;
    record.height = m_height;
    if (br.readBit()) { // conformance_window_flag: the coded size is reported
        for (int i = 0; i < 4; ++i)
            br.readUE();
    }
    br.readUE(); // bit_depth_luma_minus8
    br.readUE(); // bit_depth_chroma_minus8
    uint32_t log2MaxPocLsbMinus4 = br.readUE();
    skipSubLayerOrdering(br, maxSubLayersMinus1);
    m_log2MinCbMinus3 = int32_t(br.readUE());
    m_log2DiffMaxMinCb = int32_t(br.readUE());
    for (int i = 0; i < 4; ++i)
        br.readUE();
    if (br.readBit() && br.readBit()) // scaling_list_enabled, sps_scaling_list_data_present
        skipScalingListData(br);
    br.skipBits(2); // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    if (br.readBit()) { // pcm_enabled_flag
        br.skipBits(8);
        br.readUE();
        br.readUE();
        br.skipBits(1);
    }
    uint32_t numSets = br.readUE();
    if (numSets > kMaxShortTermSets)
        return 0;
    uint32_t numDeltaPocs[kMaxShortTermSets + 1] = {};
    for (uint32_t j = 0; j < numSets; ++j)
        if (!skipShortTermRefPicSet(br, j, numSets, numDeltaPocs))
            return 0;
    if (br.readBit()) { // long_term_ref_pics_present_flag
        uint32_t count = br.readUE();
        int lsbBits = log2MaxPocLsbMinus4 > 12 ? 16 : int(log2MaxPocLsbMinus4) + 4;
        for (uint32_t i = 0; i < count && !br.overrun(); ++i) {
            br.skipBits(lsbBits);
            br.skipBits(1);
        }
    }
    br.skipBits(2); // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
    if (!br.readBit() || br.overrun()) // vui_parameters_present_flag
        return 0;
    if (br.readBit() && br.readBits(8) == 255)
        br.skipBits(32);
    if (br.readBit())
        br.skipBits(1);
    if (br.readBit()) { // video_signal_type_present_flag
        br.skipBits(4);
        if (br.readBit())
            br.skipBits(24);
    }
    if (br.readBit()) {
        br.readUE();
        br.readUE();
    }
    br.skipBits(2); // neutral_chroma_indication_flag, field_seq_flag
    m_frameFieldInfoPresent = int32_t(br.readBit());
    if (br.readBit()) { // default_display_window_flag
        for (int i = 0; i < 4; ++i)
            br.readUE();
    }
    if (br.readBit()) { // vui_timing_info_present_flag
        uint32_t units = br.readBits(32);
        uint32_t scale = br.readBits(32);
        if (units != 0 && !br.overrun() && scale / units != 0) {
            int32_t rate = int32_t(scale / units);
            if (record.rate != 0 && record.rate != rate)
                SP_LOG(::Zolva::Infra::printLevelWarn, "Rate is not same in VPS and VUI, prior to use VUI\n");
            record.rate = rate;
        }
    }
    return 0;
}

int CH265ESParser::parsePPS(const uint8_t* unit, int len)
{
    if (!unit || len <= 0)
        return -1;
    uint8_t buf[kWorkBytes];
    int n = removeEmulationBytes(unit, len, buf);
    CSPBitReader br(buf, size_t(n));
    m_ppsId = int32_t(br.readUE());
    m_ppsSpsId = int32_t(br.readUE());
    m_dependentSliceSegmentsEnabled = int32_t(br.readBit());
    br.skipBits(1); // output_flag_present_flag
    m_numExtraSliceHeaderBits = int32_t(br.readBits(3));
    return 0;
}

int CH265ESParser::ParseSlice(const uint8_t* unit, int len, int nalType, ESPictureInfo& record)
{
    if (!unit || len <= 0)
        return -1;
    uint8_t buf[kWorkBytes];
    int n = removeEmulationBytes(unit, len, buf);
    CSPBitReader br(buf, size_t(n));
    bool first = br.readBit() != 0;
    if (nalType >= 16 && nalType <= 23)
        br.skipBits(1); // no_output_of_prior_pics_flag
    br.readUE();        // slice_pic_parameter_set_id
    bool dependent = false;
    if (!first) {
        if (m_dependentSliceSegmentsEnabled)
            dependent = br.readBit() != 0;
        int64_t log2Ctb = int64_t(m_log2MinCbMinus3) + m_log2DiffMaxMinCb + 3;
        int addressBits = 0;
        if (log2Ctb >= 0 && log2Ctb < 16 && m_width > 0 && m_height > 0) {
            uint64_t ctb = uint64_t(1) << log2Ctb;
            uint64_t across = (uint64_t(uint32_t(m_width)) + ctb - 1) / ctb;
            uint64_t down = (uint64_t(uint32_t(m_height)) + ctb - 1) / ctb;
            addressBits = ceilLog2(across * down);
        }
        br.skipBits(addressBits > 32 ? 32 : addressBits);
    }
    if (dependent)
        return 0;
    br.skipBits(m_numExtraSliceHeaderBits);
    uint32_t sliceType = br.readUE();
    switch (sliceType) {
    case 0:
        record.subType = kSubTypeB;
        break;
    case 1:
        if (record.subType != kSubTypeB)
            record.subType = kSubTypeP;
        break;
    case 2:
        if (record.subType != kSubTypeP && record.subType != kSubTypeB)
            record.subType = kSubTypeI;
        break;
    default:
        SP_LOG(::Zolva::Infra::printLevelError, "Unknown Slice Type %d\n", int(sliceType));
        break;
    }
    return 0;
}

int CH265ESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    ESPictureInfo record;
    record.subType = kSubTypeUnknown;
    int result = Parse_SP(data, len, record);
    if (record.subType != kSubTypeI) {
        info.framesubtype = record.subType;
        info.rate = m_keyFrame.rate;
        info.width = m_keyFrame.width;
        info.height = m_keyFrame.height;
        info.picstructure = m_keyFrame.structure;
        return result;
    }
    m_keyFrame = record;
    info.framesubtype = kSubTypeI;
    info.rate = record.rate;
    info.width = record.width;
    info.height = record.height;
    info.picstructure = record.structure;
    return result;
}

int CH265ESParser::GetFrameType(const uint8_t* data, int len)
{
    ESPictureInfo record;
    record.subType = kSubTypeUnknown;
    Parse_SP(data, len, record);
    return record.subType;
}

bool CH265ESParser::HasPicture(const uint8_t* data, int len)
{
    return anyNalUnit(data, len, [&](int at) { return isSliceType((data[at] >> 1) & 0x3F); });
}

bool CH265ESParser::IsFrameStart(const uint8_t* data, int len)
{
    // A parameter set, or a slice that is the picture's first segment.
    return anyNalUnit(data, len, [&](int at) {
        const int type = (data[at] >> 1) & 0x3F;
        if (type >= 32 && type <= 34)
            return true;
        return isSliceType(type) && at + 2 < len && (data[at + 2] & 0x80) != 0;
    });
}

} // namespace StreamParser
} // namespace Zolva
