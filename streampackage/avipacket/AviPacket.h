// CAviPacket: the AVI file writer with the OpenDML extension (writer type 2,
// file keyword "AVI"). One video ("00dc") and one audio ("01wb") stream; the
// file is a chain of RIFF lists of about 1 GiB, the first "AVI " and the
// others "AVIX", each indexed by standard indexes that the super indexes of
// the header list point to. Every block goes out through the positioned write
// at its absolute file offset, and headers are written again at the end, so
// the output must be seekable. Owns its RIFF writers; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class AviRiffWriter;
class AviExtensionRiff;
class AviRiffList;

class CAviPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 2;
    static constexpr uint64_t kRiffLimit = 0x40000000;

    // `riffLimit`: the RIFF length past which a list is closed; smaller
    // values only serve tests.
    explicit CAviPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr,
                        uint64_t riffLimit = kRiffLimit);
    ~CAviPacket() override;
    CAviPacket(const CAviPacket&) = delete;
    CAviPacket& operator=(const CAviPacket&) = delete;

    int Init() override;
    int Reset() override;
    // Starts a new file: placeholders of the RIFF header, header list and
    // movie list. 0; 4 when the writer cannot be created.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // Closes the current RIFF list and writes the final header list.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0 (also for a frame dropped before its stream is set up); 3 for a bad
    // descriptor or an AAC frame shorter than its ADTS header; 4 when a chunk
    // cannot be assembled or no file was begun; 5 refused by IsSupported; 6
    // when the next RIFF list could not be created.
    int InputData(SGFrameInfo* info) override;
    using CPackage::InputData;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    void addSuperIndexEntries(const AviRiffList& list);
    void openExtension();

    std::unique_ptr<AviRiffWriter> m_first;
    std::unique_ptr<AviExtensionRiff> m_extension;
    int32_t m_extensions = 0;
    uint64_t m_nextRiffOffset = 0;
    uint64_t m_riffLimit;
};

}  // namespace StreamPackage
}  // namespace Zolva
