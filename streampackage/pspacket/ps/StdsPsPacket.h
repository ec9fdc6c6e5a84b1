// CStdsPsPacket: the standard program stream ("ps"). The base behaviour with
// its own encode types and a map whose version counts modulo 4.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CStdsPsPacket : public CPSPackaging
{
public:
    CStdsPsPacket();

protected:
    int64_t Packet_PS_MAP(const SGFrameInfo* frame, CSGBuffer& out) override;
};

}  // namespace StreamPackage
}  // namespace Zolva
