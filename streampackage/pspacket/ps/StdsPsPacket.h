// CStdsPsPacket: the standard program stream ("ps"). The base behaviour with
// its own accepted encode types and a map whose version counts modulo 4.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CStdsPsPacket : public CPSPackaging
{
public:
    bool Is_Frame_Supported(const SGFrameInfo* frame) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

protected:
    int64_t Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_PS_MAP(const SGFrameInfo* frame, CSGBuffer& out) override;
};

}  // namespace StreamPackage
}  // namespace Zolva
