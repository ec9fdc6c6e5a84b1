#include "streampackage/pspacket/ps/StdsPsPacket.h"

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

const PsFlavour kFlavour = {kVideoAccepted, kAudioAccepted, kVideoTypes, kAudioTypes,
                            kVideoC,        kAudioC,        kVideoCPP,   kAudioCPP};

}  // namespace

CStdsPsPacket::CStdsPsPacket() : CPSPackaging(kFlavour) {}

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
