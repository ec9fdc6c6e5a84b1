// The ZVAV frame as this system writes it: a 24-byte header, up to 255 bytes
// of extension records, the body and an 8-byte trailer, all little-endian.
// Shared by the writer and the reader of the format.
//
//   0  "ZVAV"            4  frame type byte   5  sub-type byte   6  1   7  0
//   8  sequence (32)     12 total length (32) 16 packed date-time (32)
//   20 time stamp ms mod 65536 (16)           22 extension length  23 byte sum of 0-22
//   24 extension records, body, then "zvav" and the total length again
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

constexpr size_t kZvavHeaderSize = 24;
constexpr size_t kZvavTrailerSize = 8;
constexpr size_t kZvavMaxExtension = 255;
// Header and trailer around the extension records and the body.
constexpr size_t kZvavOverhead = kZvavHeaderSize + kZvavTrailerSize;

constexpr uint8_t kZvavMagic[4] = {'Z', 'V', 'A', 'V'};
constexpr uint8_t kZvavTrailerMagic[4] = {'z', 'v', 'a', 'v'};

// Header byte 4.
enum : uint8_t {
    kZvavFrameOther = 0x00,
    kZvavFrameAudio = 0xF0,
    kZvavFrameP = 0xFC,
    kZvavFrameI = 0xFD,
    kZvavFrameB = 0xFE,
    kZvavFrameCodec3 = 0xFB,
};

// Extension record tags and the fixed record lengths (tag byte included).
enum : uint8_t {
    kZvavTagPictureSize = 0x80,      // 4: 2 - deinterlace, width / 8, height / 8
    kZvavTagVideoCodec = 0x81,       // 4: 0, codec code, frame rate
    kZvavTagLargePicture = 0x82,     // 8: 2 - deinterlace, 0, 0, width16, height16
    kZvavTagAudio = 0x83,            // 4: channels, encode type, sampling-rate index
    kZvavTagCheck = 0x88,            // 8: check value32, 0, 0, check type
    kZvavTagRotation = 0x8B,         // 4: angle, 0, 0
    kZvavTagAudioEx = 0x8C,          // 8: 8, channels, encode type, rate index, bit-rate index, 0, 0
    kZvavTagForeignStream = 0x92,    // 8: 0, vendor16, header length16, 0, 0
    kZvavTagSvc = 0x94,              // 4: layer count, layer, 0
    kZvavTagEncryption = 0x95,       // 8: kind, offset16, length32
    kZvavTagMultiChannel = 0x96,     // 4: channel count, channel, 0
    kZvavTagSliceGrid = 0x99,        // 8 + 16 per block
};

// Check types of record 0x88.
enum : uint8_t { kZvavCheckWordSum = 0, kZvavCheckByteXor = 1, kZvavCheckCrc32 = 2 };

// ZVAV video codec code (record 0x81) of a descriptor video encode type; 0 for
// one the format has no code for.
uint8_t zvavVideoCodecCode(int32_t encodeType);

// Sampling rates and bit rates the records index; a value not listed gives 0.
extern const int32_t kZvavSampleRates[10];
extern const int32_t kZvavBitRates[22];
uint8_t zvavSampleRateIndex(int32_t sampleRate);
uint8_t zvavBitRateIndex(int32_t bitRate);

}  // namespace StreamPackage
}  // namespace Zolva
