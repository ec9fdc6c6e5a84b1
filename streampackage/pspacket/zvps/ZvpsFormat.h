// The ZVES descriptor of a ZVPS program stream map, as this system writes it
// and reads it back. Each map entry (stream_type, stream id, 16-bit info
// length 20) carries one 20-byte descriptor, big-endian unless marked:
//
//   0 "ZVES"   4 version (16, 1)   6 codec code (16)
//   video: 8 width + bias (16)   10 height + bias (16)
//          12 frame rate x scale (16)   14 scale (16, 10)
//   audio: 8 sample rate + bias (32)   12 bits per sample + bias (16)
//          14 channels + bias (16)
//   16 packed date-time word, little-endian (32): bits 0-5 second,
//      6-11 minute, 12-16 hour, 17-21 day, 22-25 month, 26-31 year - 2000
//
// Shared by the ZVPS writer and the program-stream readers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

constexpr uint8_t kZvesTag[4] = {'Z', 'V', 'E', 'S'};
constexpr size_t kZvesDescriptorSize = 20;
// Entry head in front of the descriptor: stream_type, stream id, info length.
constexpr size_t kZvesEntryHeadSize = 4;
constexpr size_t kZvesEntrySize = kZvesEntryHeadSize + kZvesDescriptorSize;
constexpr uint16_t kZvesVersion = 1;
// Added to width, height, sample rate, bits per sample and channels.
constexpr uint32_t kZvesFieldBias = 0x1234;
constexpr uint16_t kZvesFrameRateScale = 10;

// Byte offsets inside the descriptor.
enum : size_t {
    kZvesOffsetTag = 0,
    kZvesOffsetVersion = 4,
    kZvesOffsetCodec = 6,
    kZvesOffsetWidth = 8,
    kZvesOffsetHeight = 10,
    kZvesOffsetFrameRate = 12,
    kZvesOffsetRateScale = 14,
    kZvesOffsetSampleRate = 8,
    kZvesOffsetBitsPerSample = 12,
    kZvesOffsetChannels = 14,
    kZvesOffsetDateTime = 16,
};

}  // namespace StreamPackage
}  // namespace Zolva
