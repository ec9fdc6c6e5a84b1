#include "streampackage/avipacket/AviPacket.h"

#include <iterator>
#include <new>

#include "streampackage/avipacket/AviRiffWriter.h"
#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/FrameDescriptor.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}, {26, 0, 0, 0, {}}, {16, 0, 0, 0, {}}, {10, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCpp[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {33, 0, 0, 0, {}}, {30, 0, 0, 0, {}}, {24, 0, 0, 0, {}}};

constexpr int32_t kEncodeAac = 26;

}  // namespace

CAviPacket::CAviPacket(int32_t type, const SGCreateParam* param, uint64_t riffLimit)
    : CPackage(type, param), m_riffLimit(riffLimit)
{
}

CAviPacket::~CAviPacket() = default;

int CAviPacket::Init()
{
    return kSGOk;
}

int CAviPacket::Reset()
{
    return kSGOk;
}

int CAviPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    // Every begin starts a file of its own: nothing of an earlier one stays.
    m_extension.reset();
    m_extensions = 0;
    m_nextRiffOffset = 0;
    m_first.reset(new (std::nothrow) AviRiffWriter(&CPackage::writePositionedProc, this));
    if (!m_first) {
        return kSGNoMemory;
    }
    m_first->Begin();
    return kSGOk;
}

void CAviPacket::addSuperIndexEntries(const AviRiffList& list)
{
    AviHeaderList& headerList = m_first->HeaderList();
    for (int kind = 1; kind <= 2; ++kind) {
        AviSuperIndexEntry entry;
        if (list.SuperIndexEntry(kind, entry)) {
            headerList.AddSuperIndexEntry(kind, &entry);
        }
    }
}

void CAviPacket::openExtension()
{
    m_extension.reset(new (std::nothrow) AviExtensionRiff(&CPackage::writePositionedProc, this));
    if (m_extension) {
        m_extension->Open(m_nextRiffOffset);
    }
}

int CAviPacket::InputData(SGFrameInfo* info)
{
    if (!frameDescriptorUsable(info)) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    if (info->frame_type == 2 && info->encode_type == kEncodeAac && size_t(info->frame_size) < kAdtsHeaderSize) {
        return kSGBadFrame;
    }
    if (!m_first) {
        return kSGNoMemory;
    }
    if (m_extensions == 0) {
        const int result = m_first->TakeFrame(*info);
        if (result != kSGOk) {
            return result;
        }
        if (m_first->RiffLength() > m_riffLimit) {
            m_first->Close(m_riffLimit);
            m_nextRiffOffset += m_first->RiffLength();
            addSuperIndexEntries(*m_first);
            openExtension();
            ++m_extensions;
        }
        return kSGOk;
    }
    if (!m_extension) {
        return kSGNullArg;
    }
    // A stream that starts after the first list is declared all the same:
    // chunks of an undeclared stream would be lost to every reader.
    if (!m_first->AcceptFrame(*info)) {
        return kSGOk;
    }
    const int result = m_extension->TakeFrame(*info);
    if (result != kSGOk) {
        return result;
    }
    m_first->HeaderList().UpdateStatistics(*info);
    if (m_extension->RiffLength() > m_riffLimit) {
        m_extension->Close();
        m_nextRiffOffset += m_extension->RiffLength();
        addSuperIndexEntries(*m_extension);
        openExtension();
    }
    return kSGOk;
}

int CAviPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    if (!m_first) {
        return kSGOk;
    }
    if (m_extensions == 0) {
        m_first->Close(m_riffLimit);
    } else if (m_extension) {
        m_extension->Close();
        m_nextRiffOffset += m_extension->RiffLength();
        addSuperIndexEntries(*m_extension);
        // Closed for good: a second end must not index it twice.
        m_extension.reset();
    }
    m_first->HeaderList().Write();
    return kSGOk;
}

bool CAviPacket::IsSupported(const SGFrameInfo* info)
{
    if (!info) {
        return false;
    }
    if (info->frame_type == 1) {
        switch (info->encode_type) {
        case 4: case 2: case 1: case 12: case 3: return true;
        default: return false;
        }
    }
    if (info->frame_type == 2) {
        switch (info->encode_type) {
        case 14: case 22: case 26: case 16: case 10: return true;
        default: return false;
        }
    }
    return false;
}

int CAviPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list, count,
                          __FILE__, __LINE__);
}

int CAviPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCpp, int(std::size(kVideoCpp)), kAudioCpp, int(std::size(kAudioCpp)), list,
                          count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
