// CPsPacket: the program-stream writer (writer types 11 "ps", 17 "zvps",
// 18 "gaysps", 20 "gdps"). Owns the flavour's packer and the buffer in which
// each frame is built; every packed frame goes out through the output
// callback, at the running byte position of the stream. A caller's packet is
// not written to. One thread at a time.
#pragma once

#include <cstdint>

#include "streampackage/tool/Package.h"
#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

class CPSPackaging;

class CPsPacket : public CPackage
{
public:
    static constexpr int32_t kTypeStandard = 11;
    static constexpr int32_t kTypeZvps = 17;
    static constexpr int32_t kTypeGays = 18;
    static constexpr int32_t kTypeGd = 20;

    // A type that names no flavour leaves the writer without a packer: it
    // refuses every frame.
    explicit CPsPacket(int32_t type, const SGCreateParam* param = nullptr);
    ~CPsPacket() override;
    CPsPacket(const CPsPacket&) = delete;
    CPsPacket& operator=(const CPsPacket&) = delete;

    int Init() override;
    int Reset() override;
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0, 3 for a bad descriptor, 5 when refused or packing fails.
    int InputData(SGFrameInfo* info) override;
    int InputData(SGFrameInfo* info, Memory::CPacket* packet) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    CPSPackaging* m_packer;
    CSGBuffer m_output;
    uint64_t m_total = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
