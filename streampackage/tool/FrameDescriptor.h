// SGFrameInfo, the one record through which every container writer receives
// a frame, and buildFrameInfo, which fills it from a frame property map.
// The block table it may carry belongs to whoever called buildFrameInfo
// (freeFrameInfo releases it); writers only read the record.
#pragma once

#include <cstdint>
#include <string>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamPackage {

using StreamParser::FrameInfoMap;

// One block of a slice grid, copied field by field into the ZVAV slice record.
struct SGBlockEntry
{
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t data_offset;
    uint32_t reserved;  // always 0
};

// Descriptor codes (not map codes). In-memory record; callers value-initialise
// it (`SGFrameInfo d{};`) so that every field no step sets is 0.
struct SGFrameInfo
{
    uint32_t struct_size;     // always kSGFrameInfoSize
    uint8_t* frame_pointer;   // the frame's bytes (writers may encrypt them in place)
    int32_t frame_size;
    int32_t frame_type;       // 0 none, 1 video, 2 audio, 3 data
    int32_t frame_sub_type;   // video: 0 I, 1 P, 2 B, 8, 18, 19, 20; 21 anything else
    int32_t encode_type;
    uint32_t timestamp;       // milliseconds
    uint32_t frame_time;      // seconds since 1970, 0 = none
    int32_t width;
    int32_t height;
    int32_t frame_rate;
    int32_t deinterlace;
    int32_t sample_rate;
    int32_t bits_per_sample;
    int32_t channels;
    int32_t bit_rate;
    uint16_t encrypt_offset;  // from the first body byte
    uint32_t encrypt_length;
    uint32_t sequence;        // 0 lets the writer count
    int32_t audio_reanchor;
    uint8_t svc_all_levels;
    uint8_t svc_level_order;
    uint8_t ma_total_channels;
    uint8_t ma_cur_channel;
    int32_t slice_flag;
    int32_t n_slice;
    int32_t m_slice;
    SGBlockEntry* block_table;  // n_slice x m_slice entries, or null
    int32_t rotation_angle;
    uint16_t tp_company_type;
    uint16_t tp_stream_header_len;
};

constexpr uint32_t kSGFrameInfoSize = 256;

// Largest slice grid a descriptor carries a block table for (a grid of one
// byte per side at most, as the containers store it).
constexpr int64_t kMaxSliceBlocks = 65536;

// Fills `info` (zeroed by the caller; frame_pointer and frame_size are left
// alone) from `map`. "frametype", "framesubtype" and "encodetype" are added to
// the map with 0 when absent. Never fails.
void buildFrameInfo(FrameInfoMap& map, SGFrameInfo& info);

// Releases the block table that buildFrameInfo allocated.
void freeFrameInfo(SGFrameInfo& info);

// Map code to descriptor code.
int32_t frameTypeFromMap(int64_t mapFrameType);
int32_t frameSubTypeFromMap(int64_t mapSubType);
int32_t encodeTypeFromMap(int64_t mapEncodeType);

// The prefix followed by the number in plain decimal digits.
std::string indexedKey(const char* prefix, int64_t number);

}  // namespace StreamPackage
}  // namespace Zolva
