// CGaysPsPacket: the program stream of an outside platform ("gaysps"). The
// base behaviour with its own stream types; its audio (G.711 and two other
// telephone codecs) only at 8000 Hz.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CGaysPsPacket : public CPSPackaging
{
public:
    CGaysPsPacket();
    bool Is_Frame_Supported(const SGFrameInfo* frame) override;

protected:
    int64_t Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
};

}  // namespace StreamPackage
}  // namespace Zolva
