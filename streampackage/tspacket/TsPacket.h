// CTsPacket: the transport stream writer (writer type 10, "ts"). Owns its
// packer and a 3 MiB output buffer taken from the allocation callback; a
// frame's packets are built there, or in the caller's packet (as far as its
// size reaches), and go out through the output callback at the running byte
// position of the stream. One thread at a time.
#pragma once

#include <cstdint>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

class CTSPackageBase;

class CTsPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 10;
    static constexpr uint32_t kOutputSize = 3145728;

    explicit CTsPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr);
    ~CTsPacket() override;
    CTsPacket(const CTsPacket&) = delete;
    CTsPacket& operator=(const CTsPacket&) = delete;

    // Creates the packer; 4 for a writer type that has none.
    int Init() override;
    int Reset() override;
    // Passes the record's stream types, frame rate and start time on.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0, 3 for bad input, 5 when refused or the packets do not fit.
    int InputData(SGFrameInfo* info) override;
    int InputData(SGFrameInfo* info, Memory::CPacket* packet) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    int pack(SGFrameInfo* info, uint8_t* destination, int64_t room);

    CTSPackageBase* m_packer = nullptr;
    uint8_t* m_buffer;
    uint64_t m_total = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
