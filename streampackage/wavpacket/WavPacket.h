// CWavPacket: the WAV file writer (writer type 16, file keyword "WAV"). A
// 44-byte RIFF WAVE header at the start and the audio frames' bytes behind
// it as they come; the header is written again with the first frame's format
// and at the end with the final sizes, so the output must be seekable. One
// thread at a time.
#pragma once

#include <cstdint>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class CWavPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 16;
    static constexpr uint32_t kHeaderSize = 44;
    // The RIFF size field counts the file without its first 8 bytes.
    static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull + 8;

    explicit CWavPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr);
    ~CWavPacket() override = default;

    int Init() override;
    int Reset() override;
    // Writes the header (sizes still unknown) and starts counting; 0.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0; 3 for a bad descriptor or before PackageBegin; 4 for a frame that
    // would carry the file past what the RIFF sizes can say; 5 refused by
    // IsSupported (anything but A-law and 16-bit PCM).
    int InputData(SGFrameInfo* info) override;
    using CPackage::InputData;
    // The header again with the final sizes; 3 before PackageBegin.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

    // Moves the running file size, so tests can reach the RIFF limit.
    void SetTotalForTest(uint64_t total) { m_total = total; }

private:
    void writeHeader();

    bool m_started = false;
    bool m_firstFrameDone = false;
    uint64_t m_total = 0;
    uint16_t m_format = 1;
    uint16_t m_channels = 1;
    uint32_t m_sampleRate = 8000;
    uint16_t m_bits = 16;
};

}  // namespace StreamPackage
}  // namespace Zolva
