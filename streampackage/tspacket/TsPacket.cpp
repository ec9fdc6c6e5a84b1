#include "streampackage/tspacket/TsPacket.h"

#include <new>

#include "infra/memory/Packet.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackageLog.h"
#include "streampackage/tspacket/ts/StdTSPackage.h"

namespace Zolva {
namespace StreamPackage {

CTsPacket::CTsPacket(int32_t type, const SGCreateParam* param) : CPackage(type, param), m_buffer(m_allocate(kOutputSize))
{
}

CTsPacket::~CTsPacket()
{
    delete m_packer;
    if (m_buffer) {
        m_free(m_buffer);
    }
}

int CTsPacket::Init()
{
    if (!m_packer && m_type == kTypeCode) {
        m_packer = new (std::nothrow) CStdTSPackage;
    }
    if (!m_packer) {
        SP_LOG(kLogError, "Create TS package failed.\n");
        return kSGNoMemory;
    }
    return kSGOk;
}

int CTsPacket::Reset()
{
    return kSGOk;
}

int CTsPacket::PackageBegin(const SGPackageParam* param, Memory::CPacket*)
{
    if (m_packer) {
        m_packer->Set_Media_Info(param);
    }
    return kSGOk;
}

int CTsPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    return kSGOk;
}

int CTsPacket::InputData(SGFrameInfo* info)
{
    return pack(info, m_buffer, kOutputSize);
}

int CTsPacket::InputData(SGFrameInfo* info, Memory::CPacket* packet)
{
    if (!packet || !packet->getBuffer()) {
        return pack(info, nullptr, 0);
    }
    return pack(info, packet->getBuffer(), int64_t(packet->size()));
}

int CTsPacket::pack(SGFrameInfo* info, uint8_t* destination, int64_t room)
{
    if (!frameDescriptorUsable(info)) {
        return kSGBadFrame;
    }
    if (!destination) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "m_pOutBuffer");
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    const int64_t n = m_packer->Packet_One_Frame(destination, room, info);
    if (n <= 0 || n > room) {
        return kSGRefused;
    }
    m_total += writePositioned(destination, uint32_t(n), int64_t(m_total));
    return kSGOk;
}

bool CTsPacket::IsSupported(const SGFrameInfo* info)
{
    return m_packer && m_packer->Is_Frame_Supported(info);
}

int CTsPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return m_packer ? m_packer->GetPacketCapacityC(kind, list, count) : kSGBadFrame;
}

int CTsPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return m_packer ? m_packer->GetPacketCapacityCPP(kind, list, count) : kSGBadFrame;
}

}  // namespace StreamPackage
}  // namespace Zolva
