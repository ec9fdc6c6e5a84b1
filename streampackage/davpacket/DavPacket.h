// CDavPacket: the ZVAV frame writer (writer type code 3), on the live media
// path. Each InputData turns one descriptor into one ZVAV frame, built in the
// writer's own buffer or straight into the caller's packet, and delivers it
// exactly once through the output callback.
//
// Borrows the caller's packet and frame bytes (which it encrypts in place when
// a key is set); owns its buffer and cipher. One thread at a time.
#pragma once

#include <cstdint>

#include "streampackage/tool/Package.h"
#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

class IEncrypt;

class CDavPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 3;

    explicit CDavPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr);
    ~CDavPacket() override;
    CDavPacket(const CDavPacket&) = delete;
    CDavPacket& operator=(const CDavPacket&) = delete;

    int Init() override;
    int Reset() override;
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // Into the packet's buffer; 4 (and nothing delivered, size 0) when the
    // packet's capacity cannot hold the whole frame.
    int InputData(SGFrameInfo* info, Memory::CPacket* packet) override;
    int InputData(SGFrameInfo* info) override;
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    int SetExtensionData(const uint8_t* data, int32_t length) override;
    int GetExtensionData(uint8_t** data, int32_t* length) override;
    int SetEncryptKey(int32_t kind, const uint8_t* key, int32_t keyLength) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    enum class Mode { OwnBuffer, Packet };

    struct VideoInfo
    {
        bool valid = false;
        int32_t encodeType = 0;
        int32_t deinterlace = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t frameRate = 0;
    };

    struct AudioInfo
    {
        bool valid = false;
        int32_t encodeType = 0;
        int32_t channels = 0;
        int32_t sampleRate = 0;
        int32_t bitsPerSample = 0;
        int32_t bitRate = 0;
    };

    int input(SGFrameInfo* info);
    int PackVideo(SGFrameInfo* info);
    int PackAudio(SGFrameInfo* info);
    void startHeader(uint8_t frameTypeByte, uint8_t subTypeByte, const SGFrameInfo* info);
    void BuildExtensions(const SGFrameInfo* info);
    bool appendRecord(const uint8_t* record, size_t length);
    void EncryptBody(SGFrameInfo* info);
    // Completes the frame begun by startHeader (sequence, length, time and
    // stamp, trailer, the frame's body) and writes it.
    int finishFrame(const SGFrameInfo* info, uint32_t sequence, uint32_t dateTime, uint16_t stamp);
    int WriteFrame();
    uint32_t videoDateTime(const SGFrameInfo* info);

    Mode m_mode = Mode::OwnBuffer;
    CSGBuffer m_output;
    Memory::CPacket* m_packet = nullptr;
    uint8_t* m_destination = nullptr;
    uint16_t m_lastStamp = 0;
    int64_t m_baseTime;
    int64_t m_frameTime;
    VideoInfo m_video;
    uint32_t m_videoCounter = 1;
    uint32_t m_resyncMark = 1;
    uint8_t m_ownClock = 0;
    uint32_t m_resyncInterval = 0;
    AudioInfo m_audio;
    uint32_t m_audioCounter = 1;

    uint8_t m_header[24] = {};
    uint8_t m_extension[256] = {};
    size_t m_extensionLength = 0;
    const uint8_t* m_body = nullptr;
    uint32_t m_bodyLength = 0;
    uint8_t m_trailer[8] = {};
    uint32_t m_totalLength = 0;

    // Encryption of this frame, for record 0x95.
    bool m_encrypted = false;
    uint16_t m_encryptOffset = 0;
    uint32_t m_encryptLength = 0;

    IEncrypt* m_cipher = nullptr;
    int32_t m_encryptKind = 0;
    uint8_t* m_work = nullptr;
    uint32_t m_workCapacity = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
