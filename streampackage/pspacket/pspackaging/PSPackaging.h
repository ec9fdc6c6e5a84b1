// CPSPackaging: what every program-stream flavour shares (ISO/IEC 13818-1
// program stream: pack header, system header, stream map, PES packets) and
// the clocks that stamp them. It turns one frame descriptor into stream bytes
// appended to the writer's buffer; a flavour gives its tables (the encode
// types it accepts, their stream types, its capability lists) and, where it
// differs, its own headers and clocks.
//
// Holds no pointer to the frame after the call. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zolva {
namespace StreamPackage {

class CSGBuffer;
struct SGCapacityInfo;
struct SGFrameInfo;

// One row of a flavour's stream-type table.
struct PsStreamType
{
    int32_t encodeType;
    uint8_t streamType;
    uint16_t zvpsCode;  // ZVPS only
};

// What a flavour accepts and announces: constant tables of the flavour.
struct PsFlavour
{
    std::span<const int32_t> videoAccepted;
    std::span<const int32_t> audioAccepted;
    std::span<const PsStreamType> videoTypes;
    std::span<const PsStreamType> audioTypes;
    // Capability lists in descriptor codes (C) and property-map codes (CPP).
    std::span<const SGCapacityInfo> videoC;
    std::span<const SGCapacityInfo> audioC;
    std::span<const SGCapacityInfo> videoCPP;
    std::span<const SGCapacityInfo> audioCPP;
};

class CPSPackaging
{
public:
    explicit CPSPackaging(const PsFlavour& flavour) : m_flavour(flavour) {}
    virtual ~CPSPackaging() = default;
    CPSPackaging(const CPSPackaging&) = delete;
    CPSPackaging& operator=(const CPSPackaging&) = delete;

    // Bytes appended (> 0), 0 when the frame is skipped (video before the
    // first key frame), -1 when it fails.
    virtual int64_t Packet_One_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    // The flavour's accepted encode types.
    virtual bool Is_Frame_Supported(const SGFrameInfo* frame);
    virtual int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count);
    virtual int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count);

protected:
    // Each returns the bytes appended, or -1.
    virtual int64_t Packet_Video_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    virtual int64_t Packet_Video_Non_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    virtual int64_t Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    virtual int64_t Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    virtual int64_t Packet_PS_Header(const SGFrameInfo* frame, CSGBuffer& out, bool video, bool stuffing);
    // 0 when no stream type is known yet.
    virtual int64_t Packet_PS_MAP(const SGFrameInfo* frame, CSGBuffer& out);
    virtual int64_t Packet_PS_System_Header(const SGFrameInfo* frame, CSGBuffer& out);
    // `first`: the frame's first PES packet, which alone carries PTS and DTS.
    virtual int64_t Packet_Video_PES(const uint8_t* payload, size_t length, CSGBuffer& out, bool first);
    virtual int64_t Packet_Audio_PES(const uint8_t* payload, size_t length, CSGBuffer& out);
    virtual int64_t Generate_PES_From_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out);
    virtual void Init_Parameter(const SGFrameInfo* frame);
    // Both return the new reference time (ms).
    virtual int64_t Update_Video_Timestamp(const SGFrameInfo* frame);
    virtual int64_t Update_Audio_Timestamp(const SGFrameInfo* frame);
    uint32_t Adjust_Timestamp(const SGFrameInfo* frame) const;

    // The row of the frame's encode type in the flavour's table, or null.
    const PsStreamType* streamTypeRow(const SGFrameInfo* frame) const;
    // Appends `n` bytes: `n`, or -1 when the buffer cannot take them.
    static int64_t append(CSGBuffer& out, const uint8_t* bytes, size_t n);
    // Cuts an H.264/H.265 frame at its start codes (all of them, or only
    // 00 00 00 01 with `fourByteOnly`), any other frame as one piece, into
    // PES packets of at most 61440 payload bytes.
    int64_t cutVideoFrame(const SGFrameInfo* frame, CSGBuffer& out, bool fourByteOnly,
                          const char* missingStartCodeText);
    // Counts a new map version (modulo `versions`) when the stream types
    // differ from those of the last map; the first map keeps version 0.
    void advanceMapVersion(uint8_t versions);
    // The map of 4-byte entries with a zero CRC field.
    int64_t writePlainMap(CSGBuffer& out, uint8_t versionByte);
    // The first 12 bytes of a map of `total` bytes, no program descriptors.
    static void writeMapHead(uint8_t* map, size_t total, uint8_t versionByte, size_t elementaryMapLength);

    // Clocks in 90 kHz units, kept in 64 bits and written modulo 2^33.
    int64_t m_scr = 0;
    int64_t m_videoPts = 0;
    int64_t m_videoDts = 0;
    int64_t m_audioPts = 0;
    uint32_t m_lastVideoTimestamp = 0;  // ms
    uint32_t m_lastAudioTimestamp = 0;  // ms
    uint32_t m_frameRate = 0;
    uint8_t m_videoStreamType = 0;  // 0: no such stream
    uint8_t m_audioStreamType = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_videoFrameCount = 0;
    uint32_t m_audioFrameCount = 0;
    uint32_t m_previousAudioDuration = 0;  // 90 kHz
    bool m_keyFrameSeen = false;
    // Milliseconds; lets video and audio start together.
    int64_t m_referenceTime = 0;
    uint64_t m_lastSequence = 0;
    // 0 idle, 1 asked for by an audio frame, 2 armed by a key frame.
    uint32_t m_reanchorState = 0;
    uint8_t m_mapVersion = 0;
    uint8_t m_mappedVideoType = 0;
    uint8_t m_mappedAudioType = 0;
    uint8_t m_header[1024] = {};

private:
    // Takes the frame's stream type as the video or audio stream type;
    // false (logged) when the flavour has none for its encode type.
    bool chooseStreamType(const SGFrameInfo* frame);

    PsFlavour m_flavour;
};

}  // namespace StreamPackage
}  // namespace Zolva
