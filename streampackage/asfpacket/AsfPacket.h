// CAsfPacket: the ASF writer. File mode (type 1, file keyword "ASF") writes
// the header with the first video key frame, the data packets behind it and
// at the end a simple index and the header again with the final counts; stream
// mode (type 5, stream keyword "asf") sends the header once, marked as a
// broadcast, in front of the first key frame and never ends. One video stream
// (1) and one audio stream (2); every frame goes out in whole 2076-byte
// packets, assembled with the header in one work buffer and delivered through
// one positioned write. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "streampackage/asfpacket/AsfHeader.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class CAsfPacket : public CPackage
{
public:
    static constexpr int32_t kTypeFile = 1;
    static constexpr int32_t kTypeStream = 5;
    static constexpr size_t kWorkSize = 0x200000;
    // MPEG-4 configuration the writer keeps from later key frames.
    static constexpr size_t kCodecDataStore = 64;

    explicit CAsfPacket(int32_t type = kTypeFile, const SGCreateParam* param = nullptr);
    ~CAsfPacket() override;
    CAsfPacket(const CAsfPacket&) = delete;
    CAsfPacket& operator=(const CAsfPacket&) = delete;

    int Init() override;
    // Forgets the index entries.
    int Reset() override;
    // Starts a new file: nothing of an earlier one stays. Writes nothing.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0, also for a frame dropped (audio before the first key frame or of a
    // second channel); 3 for a bad descriptor or an AAC frame shorter than
    // its ADTS header; 4 when the frame's packets do not fit the work buffer,
    // for an MPEG-4 configuration longer than its store, or without a work
    // buffer; 5 refused by IsSupported.
    int InputData(SGFrameInfo* info) override;
    using CPackage::InputData;
    // File mode: the simple index behind the packets and the header again.
    // Nothing when no key frame came.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    bool fileMode() const { return m_type != kTypeStream; }
    int inputVideo(const SGFrameInfo& f);
    int inputAudio(const SGFrameInfo& f);
    void setUpHeader();
    // Appends the packets of one media object to the work buffer.
    void packetise(const uint8_t* data, size_t length, uint8_t streamNumber, int32_t objectNumber,
                   int64_t presentation);
    void flush();
    void restart();

    uint8_t* m_work;
    size_t m_used = 0;
    uint64_t m_position = 0;
    AsfHeader m_header;

    bool m_videoSetUp = false;
    bool m_videoStarted = false;
    uint32_t m_videoBase = 0;
    double m_frameDuration = 40;
    double m_videoClock = 0;  // ms since the first video frame, fraction kept
    int64_t m_videoTime = 0;
    int32_t m_videoObject = 1;
    uint32_t m_lastKeyPacket = 0;
    uint16_t m_lastKeyPacketCount = 0;
    uint8_t m_codecData[kCodecDataStore] = {};
    size_t m_codecDataLength = 0;

    int32_t m_audioObject = 1;
    int64_t m_audioStart = 0;
    double m_audioClock = 0;  // ms since the first audio frame, fraction kept
    double m_audioDuration = 0;
    int64_t m_audioTime = 0;
    uint8_t m_audioChannel = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
