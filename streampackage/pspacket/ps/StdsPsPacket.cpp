#include "streampackage/pspacket/ps/StdsPsPacket.h"

#include <iterator>

#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const int32_t kVideoAccepted[] = {4, 2, 12, 1, 9, 11};
const int32_t kAudioAccepted[] = {26, 31};

const PsStreamType kVideoTypes[] = {{2, 0x1B, 0}, {4, 0x1B, 0},  {8, 0x1B, 0}, {1, 0x10, 0},
                                   {12, 0x24, 0}, {9, 0x02, 0}, {11, 0x80, 0}};
const PsStreamType kAudioTypes[] = {{26, 0x0F, 0}, {31, 0x04, 0}};

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {9, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{26, 0, 0, 0, {}}, {31, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {6, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{33, 0, 0, 0, {}}, {38, 0, 0, 0, {}}};

}  // namespace

bool CStdsPsPacket::Is_Frame_Supported(const SGFrameInfo* frame)
{
    if (!frame) {
        return false;
    }
    if (frame->frame_type == 1) {
        return containsEncodeType(kVideoAccepted, std::size(kVideoAccepted), frame->encode_type);
    }
    if (frame->frame_type == 2) {
        return containsEncodeType(kAudioAccepted, std::size(kAudioAccepted), frame->encode_type);
    }
    return false;
}

int CStdsPsPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list,
                          count, __FILE__, __LINE__);
}

int CStdsPsPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCPP, int(std::size(kVideoCPP)), kAudioCPP, int(std::size(kAudioCPP)),
                          list, count, __FILE__, __LINE__);
}

int64_t CStdsPsPacket::Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (!chooseStreamType(kVideoTypes, std::size(kVideoTypes), frame)) {
        return -1;
    }
    m_width = uint32_t(frame->width);
    m_height = uint32_t(frame->height);
    return CPSPackaging::Packet_Video_Frame(frame, out);
}

int64_t CStdsPsPacket::Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (!chooseStreamType(kAudioTypes, std::size(kAudioTypes), frame)) {
        return -1;
    }
    return CPSPackaging::Packet_Audio_Frame(frame, out);
}

int64_t CStdsPsPacket::Packet_PS_MAP(const SGFrameInfo*, CSGBuffer& out)
{
    if (m_videoStreamType == 0 && m_audioStreamType == 0) {
        return 0;
    }
    advanceMapVersion(4);
    return writePlainMap(out, uint8_t(0xE0 + 8 * m_mapVersion));
}

}  // namespace StreamPackage
}  // namespace Zolva
