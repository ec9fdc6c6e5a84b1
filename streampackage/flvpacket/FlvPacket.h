// CFlvPacket: the FLV writer for H.264 video with AAC or linear PCM audio.
// Type 4 (file keyword "FLV") writes a file whose header and onMetaData tag
// are written again at the end with the final values; type 8 (stream keyword
// "flv") sends tag groups as they come and never ends. The first video key
// frame opens the stream with the FLV header, the metadata and the AVC
// sequence header; what comes before it is dropped. Each frame is assembled
// in one work buffer and delivered through one positioned write. One thread
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class CFlvPacket : public CPackage
{
public:
    static constexpr int32_t kTypeFile = 4;
    static constexpr int32_t kTypeStream = 8;
    static constexpr size_t kWorkSize = 0x200000;
    static constexpr size_t kHeaderSize = 13;     // with the first previous tag size
    static constexpr size_t kMetaDataSize = 283;  // the whole tag with its previous tag size
    static constexpr size_t kParameterSetSpace = 256;

    explicit CFlvPacket(int32_t type = kTypeFile, const SGCreateParam* param = nullptr);
    ~CFlvPacket() override;
    CFlvPacket(const CFlvPacket&) = delete;
    CFlvPacket& operator=(const CFlvPacket&) = delete;

    int Init() override;
    int Reset() override;
    // Starts a new file: nothing of an earlier one stays. Writes nothing.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0, also for a frame dropped (before the first key frame, or audio of a
    // second channel); 3 for a bad descriptor or an AAC frame shorter than its
    // ADTS header; 4 when the frame's tags do not fit the work buffer or
    // there is none; 5 refused by IsSupported.
    int InputData(SGFrameInfo* info) override;
    using CPackage::InputData;
    // File use: the end-of-sequence tag, then the header and the metadata
    // again with the final duration, size and stream flags.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    struct MetaData
    {
        double duration, width, height, videodatarate, framerate, videocodecid, audiodatarate, audiosamplerate,
            audiosamplesize, audiocodecid, filesize;
        uint8_t stereo;
    };

    int packVideo(const SGFrameInfo& f);
    int packAudio(const SGFrameInfo& f);
    uint8_t typeFlags() const;
    size_t putHeader(uint8_t* p) const;
    size_t putMetaData(uint8_t* p) const;
    size_t putSequenceHeader(uint8_t* p) const;
    uint32_t videoTimestamp() const;
    void deliver();
    void restart();

    uint8_t* m_work;
    size_t m_used = 0;
    uint64_t m_position = 0;

    uint8_t m_configVersion = 0;
    uint8_t m_profile = 0;
    uint8_t m_compatibility = 0;
    uint8_t m_level = 0;
    uint8_t m_spsCount = 0;
    uint16_t m_spsLength = 0;
    uint8_t m_sps[kParameterSetSpace] = {};
    uint8_t m_ppsCount = 0;
    uint16_t m_ppsLength = 0;
    uint8_t m_pps[kParameterSetSpace] = {};

    bool m_hasVideo = false;
    bool m_hasAudio = false;
    uint32_t m_videoFrames = 0;
    uint64_t m_pcmBytes = 0;   // PCM sound since the first audio tag
    uint64_t m_aacFrames = 0;  // AAC frames since the first audio tag
    uint32_t m_audioTimestamp = 0;
    uint32_t m_audioFrames = 0;
    uint8_t m_audioChannel = 0;
    MetaData m_meta = {};
};

}  // namespace StreamPackage
}  // namespace Zolva
