// CGDPsPacket: the program stream of another outside platform ("gdps").
// Every piece is a multiple of 4 bytes (padded pack headers, PES headers
// stuffed to the boundary), there is no system header, the map is a fixed
// 36-byte one, and the clocks advance by fixed steps whatever the frames'
// time stamps say.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CGDPsPacket : public CPSPackaging
{
public:
    CGDPsPacket();

protected:
    int64_t Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_PS_Header(const SGFrameInfo* frame, CSGBuffer& out, bool video, bool stuffing) override;
    int64_t Packet_PS_MAP(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_PS_System_Header(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_Video_PES(const uint8_t* payload, size_t length, CSGBuffer& out, bool first) override;
    int64_t Packet_Audio_PES(const uint8_t* payload, size_t length, CSGBuffer& out) override;
    int64_t Generate_PES_From_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Update_Video_Timestamp(const SGFrameInfo* frame) override;
    int64_t Update_Audio_Timestamp(const SGFrameInfo* frame) override;

private:
    int32_t m_lastVideoEncodeType = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
