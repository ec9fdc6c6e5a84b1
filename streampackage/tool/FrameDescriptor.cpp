#include "streampackage/tool/FrameDescriptor.h"

#include <new>

#include "streampackage/tool/PackTime.h"

namespace Zolva {
namespace StreamPackage {

namespace {

struct CodePair
{
    int32_t map;
    int32_t descriptor;
};

const CodePair kSubTypes[] = {
    {1, 0}, {2, 1}, {3, 2}, {9, 8}, {25, 18}, {26, 19}, {27, 20},
};

const CodePair kEncodeTypes[] = {
    {1, 1},   {2, 2},   {3, 3},   {4, 11},  {5, 12},  {6, 9},   {7, 35},
    {13, 129}, {21, 7}, {22, 8},  {23, 9},  {24, 10}, {25, 11}, {26, 12},
    {27, 13}, {28, 14}, {29, 15}, {30, 16}, {31, 22}, {33, 26}, {34, 27},
    {35, 28}, {36, 29}, {37, 30}, {38, 31}, {39, 32}, {40, 33}, {41, 34},
};

template <size_t N>
int32_t lookup(const CodePair (&table)[N], int64_t mapValue, int32_t fallback)
{
    int32_t v = int32_t(uint32_t(uint64_t(mapValue)));
    for (const CodePair& p : table) {
        if (p.map == v) {
            return p.descriptor;
        }
    }
    return fallback;
}

// The value of a present key; false (and `value` untouched) when absent.
bool readKey(const FrameInfoMap& map, const std::string& key, int64_t& value)
{
    auto it = map.find(key);
    if (it == map.end()) {
        return false;
    }
    value = it->second;
    return true;
}

int32_t low32(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

template <typename T>
void readInto(const FrameInfoMap& map, const char* key, T& field)
{
    int64_t v = 0;
    if (readKey(map, key, v)) {
        field = T(uint64_t(v));  // keeps the field's low bits
    }
}

int64_t valueOr0(const FrameInfoMap& map, const char* key)
{
    int64_t v = 0;
    readKey(map, key, v);
    return low32(v);
}

void readSliceGrid(const FrameInfoMap& map, SGFrameInfo& info)
{
    readInto(map, "n_slice", info.n_slice);
    readInto(map, "m_slice", info.m_slice);
    if (info.n_slice == 0 || info.m_slice == 0) {
        return;
    }
    // The grid comes from outside: a negative or absurd size gets no table.
    int64_t blocks = int64_t(info.n_slice) * int64_t(info.m_slice);
    if (info.n_slice < 0 || info.m_slice < 0 || blocks > kMaxSliceBlocks) {
        return;
    }
    SGBlockEntry* table = new (std::nothrow) SGBlockEntry[size_t(blocks)]();
    if (!table) {
        return;
    }
    for (int64_t i = 0; i < blocks; ++i) {
        SGBlockEntry& e = table[i];
        int64_t k = i + 1;
        int64_t v = 0;
        if (readKey(map, indexedKey("blockpos_top_", k), v)) e.top = int16_t(uint64_t(v));
        if (readKey(map, indexedKey("blockpos_left_", k), v)) e.left = int16_t(uint64_t(v));
        if (readKey(map, indexedKey("blockpos_right_", k), v)) e.right = int16_t(uint64_t(v));
        if (readKey(map, indexedKey("blockpos_bottom_", k), v)) e.bottom = int16_t(uint64_t(v));
        if (readKey(map, indexedKey("blockdata_offset_", k), v)) e.data_offset = low32(v);
        e.reserved = 0;
    }
    info.slice_flag = 1;
    info.block_table = table;
}

}  // namespace

int32_t frameTypeFromMap(int64_t mapFrameType)
{
    switch (low32(mapFrameType)) {
    case StreamParser::kMapFrameVideo: return 1;
    case StreamParser::kMapFrameAudio: return 2;
    case StreamParser::kMapFrameData: return 3;
    default: return 0;
    }
}

int32_t frameSubTypeFromMap(int64_t mapSubType)
{
    return lookup(kSubTypes, mapSubType, 21);
}

int32_t encodeTypeFromMap(int64_t mapEncodeType)
{
    return lookup(kEncodeTypes, mapEncodeType, 0);
}

std::string indexedKey(const char* prefix, int64_t number)
{
    return std::string(prefix) + std::to_string(number);
}

void buildFrameInfo(FrameInfoMap& map, SGFrameInfo& info)
{
    info.struct_size = kSGFrameInfoSize;
    info.frame_type = frameTypeFromMap(map["frametype"]);
    info.frame_sub_type = frameSubTypeFromMap(map["framesubtype"]);
    info.encode_type = encodeTypeFromMap(map["encodetype"]);

    readInto(map, "timestamp", info.timestamp);

    int64_t year = valueOr0(map, "year");
    if (year != 0) {
        int64_t t = makeLocalTime(year, valueOr0(map, "month"), valueOr0(map, "day"),
                                  valueOr0(map, "hour"), valueOr0(map, "minute"),
                                  valueOr0(map, "second"));
        info.frame_time = uint32_t(uint64_t(t));
    }

    readInto(map, "tpcompanytype", info.tp_company_type);
    readInto(map, "tpstreamheaderlen", info.tp_stream_header_len);

    if (info.frame_type == 1) {
        readInto(map, "width", info.width);
        readInto(map, "height", info.height);
        readInto(map, "rate", info.frame_rate);
        readInto(map, "deinterlace", info.deinterlace);
    } else if (info.frame_type == 2) {
        readInto(map, "samplespersec", info.sample_rate);
        readInto(map, "bitspersample", info.bits_per_sample);
        readInto(map, "channels", info.channels);
        readInto(map, "bitrate", info.bit_rate);
    }

    readSliceGrid(map, info);
    readInto(map, "rotationangle", info.rotation_angle);
    readInto(map, "matotalchannels", info.ma_total_channels);
    readInto(map, "macurchannel", info.ma_cur_channel);
}

void freeFrameInfo(SGFrameInfo& info)
{
    delete[] info.block_table;
    info.block_table = nullptr;
}

}  // namespace StreamPackage
}  // namespace Zolva
