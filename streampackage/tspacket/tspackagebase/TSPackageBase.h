// CTSPackageBase: the MPEG-2 transport stream packer (ISO/IEC 13818-1:
// 188-byte packets carrying PAT, PMT and one PES packet per frame). It
// writes one frame's packets into the room it is given and keeps the clocks,
// continuity counters and table versions for the stream's lifetime; a
// subclass decides which frames it accepts.
//
// Holds no pointer to the frame or the destination after the call. One
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

struct SGCapacityInfo;
struct SGFrameInfo;
struct SGPackageParam;

class CTSPackageBase
{
public:
    CTSPackageBase() = default;
    virtual ~CTSPackageBase() = default;
    CTSPackageBase(const CTSPackageBase&) = delete;
    CTSPackageBase& operator=(const CTSPackageBase&) = delete;

    // Bytes written into `destination` (whole packets), or -1.
    virtual int64_t Packet_One_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    // Stream types, frame rate and start time given ahead of the frames.
    virtual bool Set_Media_Info(const SGPackageParam* param);
    virtual bool Is_Frame_Supported(const SGFrameInfo* frame) = 0;
    virtual int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) = 0;
    virtual int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) = 0;

protected:
    // Every writing step takes the destination and the room left in it and
    // returns the bytes written, or -1.
    virtual int64_t Packet_Video_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_Audio_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_Video_Key_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_Video_Non_Key_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_TSPack_PAT(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_TSPack_PMT(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_TSPack_PES(uint8_t* destination, int64_t room, const uint8_t* pes, int64_t length,
                                      bool video);
    virtual int64_t Packet_Video_PES(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    virtual int64_t Packet_Audio_PES(uint8_t* destination, int64_t room, const SGFrameInfo* frame);
    // 0, or -1 for an encode type without a stream type.
    virtual int Init_Encode_Type(const SGFrameInfo* frame);
    virtual void Init_Video_Parameters(const SGFrameInfo* frame);
    virtual void Init_Audio_Parameters(const SGFrameInfo* frame);
    virtual void Update_Video_Timestamp(const SGFrameInfo* frame);
    virtual void Update_Audio_Timestamp(const SGFrameInfo* frame);
    // 0 for an encode type the stream cannot carry.
    virtual uint8_t Get_Video_Stream_Type(int32_t encodeType);
    virtual uint8_t Get_Audio_Stream_Type(int32_t encodeType);
    virtual uint32_t Adjust_Timestamp(const SGFrameInfo* frame);

private:
    // PAT, PMT; true when both fit.
    bool writeTables(uint8_t*& destination, int64_t& room, int64_t& total, const SGFrameInfo* frame);
    // The PTS of a stream's first frame, placed against the other stream's
    // clock when the two time stamps agree within 128 ms.
    int64_t firstClock(uint32_t timestamp, bool otherPacked, uint32_t otherTimestamp, int64_t otherPts) const;

    // Clocks in 90 kHz units, kept in 64 bits and written modulo 2^33.
    int64_t m_pcr = 0;
    int64_t m_videoPts = 0;
    int64_t m_videoDts = 0;
    int64_t m_audioPts = 0;
    uint8_t m_videoCounter = 0;
    uint8_t m_audioCounter = 0;
    uint8_t m_patCounter = 0;
    uint8_t m_pmtCounter = 0;
    uint16_t m_videoPid = 0x0012;
    uint16_t m_audioPid = 0x0013;
    uint16_t m_pmtPid = 0x0010;
    uint8_t m_pmtVersion = 0;
    uint32_t m_frameRate = 0;
    uint8_t m_videoStreamType = 0;  // 0: no such stream
    uint8_t m_audioStreamType = 0;
    uint8_t m_mappedVideoType = 0;
    uint8_t m_mappedAudioType = 0;
    uint32_t m_videoFrameCount = 0;
    uint32_t m_audioFrameCount = 0;
    uint32_t m_previousAudioDuration = 0;  // 90 kHz
    bool m_keyFrameSeen = false;
    uint32_t m_previousSequence = 0;
    uint32_t m_currentSequence = 0;
    int64_t m_referenceTime = 0;  // ms
    bool m_startTimeGiven = false;
    uint32_t m_lastVideoTimestamp = 0;  // ms
    uint32_t m_lastAudioTimestamp = 0;  // ms
    // 0 idle, 1 asked for by an audio frame, 2 armed by a key frame.
    uint8_t m_reanchorState = 0;
    // Fractional 90 kHz ticks carried between frames without time stamps.
    float m_stepRemainder = 0;
    // Each PES packet is assembled here before it is cut into packets.
    CSGBuffer m_pes;
};

}  // namespace StreamPackage
}  // namespace Zolva
