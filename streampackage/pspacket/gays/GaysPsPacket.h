// CGaysPsPacket: the program stream of an outside platform ("gaysps"). The
// base behaviour with its own stream types; G.711 and the other telephone
// codecs only at 8000 Hz.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CGaysPsPacket : public CPSPackaging
{
public:
    bool Is_Frame_Supported(const SGFrameInfo* frame) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

protected:
    int64_t Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
};

}  // namespace StreamPackage
}  // namespace Zolva
