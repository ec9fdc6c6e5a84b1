// The objects of an ASF file that the ASF writer keeps and writes again: the
// 768-byte Header Object with its File Properties, Header Extension
// (Language List, Extended Stream Properties, Padding) and Stream
// Properties, the Data Object's header and the Simple Index. The padding
// takes up whatever the stream objects leave, so the header keeps its size
// and the data packets their offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamPackage {

constexpr size_t kAsfHeaderSize = 768;
constexpr size_t kAsfDataHeaderSize = 50;
constexpr size_t kAsfPreamble = kAsfHeaderSize + kAsfDataHeaderSize;  // offset of packet 0
constexpr size_t kAsfPacketSize = 2076;
constexpr size_t kAsfPayloadSize = 2048;
constexpr size_t kAsfPacketHeader = kAsfPacketSize - kAsfPayloadSize;
constexpr size_t kAsfIndexHeaderSize = 56;
constexpr size_t kAsfIndexEntrySize = 6;
// Codec data the video stream's properties hold.
constexpr size_t kAsfCodecDataSpace = 20;

struct AsfVideoStream
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t compression = 0;  // fourcc
    uint8_t codecData[kAsfCodecDataSpace] = {};
    uint32_t codecDataLength = 0;
    int64_t timePerFrame = 0;  // 100 ns, in the extended stream properties
};

struct AsfAudioStream
{
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 16000;
    uint16_t bitsPerSample = 16;
    uint8_t aacConfig[2] = {};
};

struct AsfIndexEntry
{
    uint32_t packet;
    uint16_t count;
};

struct AsfHeader
{
    // File Properties
    uint64_t fileSize = 0;
    uint64_t creationDate = 0;  // 100 ns since 1601-01-01
    uint64_t dataPackets = 0;
    uint64_t playDuration = 0;
    uint64_t sendDuration = 0;
    uint32_t flags = 2;
    // Data Object
    uint64_t dataObjectSize = kAsfDataHeaderSize;
    uint64_t totalDataPackets = 0;

    bool hasVideo = false;
    AsfVideoStream video;
    bool hasAudio = false;
    AsfAudioStream audio;

    std::vector<AsfIndexEntry> index;

    // The Header Object and the Data Object's header: kAsfPreamble bytes.
    void writePreamble(uint8_t* dst) const;
    // The Simple Index Object.
    std::vector<uint8_t> simpleIndex() const;
};

}  // namespace StreamPackage
}  // namespace Zolva
