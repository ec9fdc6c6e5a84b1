#include "streampackage/pspacket/PsPacket.h"

#include <new>

#include "streampackage/pspacket/gays/GaysPsPacket.h"
#include "streampackage/pspacket/gd/GDPsPacket.h"
#include "streampackage/pspacket/ps/StdsPsPacket.h"
#include "streampackage/pspacket/zvps/ZvPsPacket.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

CPSPackaging* newPacker(int32_t type)
{
    switch (type) {
    case CPsPacket::kTypeStandard: return new (std::nothrow) CStdsPsPacket;
    case CPsPacket::kTypeZvps: return new (std::nothrow) CZvPsPacket;
    case CPsPacket::kTypeGays: return new (std::nothrow) CGaysPsPacket;
    case CPsPacket::kTypeGd: return new (std::nothrow) CGDPsPacket;
    default: return nullptr;
    }
}

}  // namespace

CPsPacket::CPsPacket(int32_t type, const SGCreateParam* param) : CPackage(type, param), m_packer(newPacker(type))
{
    m_output.Reserve(4096);
}

CPsPacket::~CPsPacket()
{
    delete m_packer;
}

int CPsPacket::Init()
{
    return kSGOk;
}

int CPsPacket::Reset()
{
    return kSGOk;
}

int CPsPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    return kSGOk;
}

int CPsPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    return kSGOk;
}

int CPsPacket::InputData(SGFrameInfo* info, Memory::CPacket*)
{
    return InputData(info);
}

int CPsPacket::InputData(SGFrameInfo* info)
{
    if (!frameDescriptorUsable(info)) {
        return kSGBadFrame;
    }
    m_output.Clear();
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    // A skipped frame (0) counts as refused; what a failed frame appended is
    // never delivered.
    const int64_t n = m_packer->Packet_One_Frame(info, m_output);
    if (n <= 0 || uint64_t(n) > m_output.Length()) {
        return kSGRefused;
    }
    m_total += writePositioned(m_output.Data(), uint32_t(n), int64_t(m_total));
    return kSGOk;
}

bool CPsPacket::IsSupported(const SGFrameInfo* info)
{
    return m_packer && m_packer->Is_Frame_Supported(info);
}

int CPsPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return m_packer ? m_packer->GetPacketCapacityC(kind, list, count) : kSGBadFrame;
}

int CPsPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return m_packer ? m_packer->GetPacketCapacityCPP(kind, list, count) : kSGBadFrame;
}

}  // namespace StreamPackage
}  // namespace Zolva
