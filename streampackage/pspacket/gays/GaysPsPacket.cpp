#include "streampackage/pspacket/gays/GaysPsPacket.h"

#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr int32_t kTelephoneRate = 8000;

const int32_t kVideoAccepted[] = {4, 2, 1, 12, 11};
const int32_t kAudioAccepted[] = {14, 25, 8};
// H.265 is accepted but has no stream type here: such frames fail when
// packed.
const PsStreamType kVideoTypes[] = {{2, 0x1B, 0}, {4, 0x1B, 0}, {8, 0x1B, 0}, {1, 0x10, 0}, {11, 0x80, 0}};
const PsStreamType kAudioTypes[] = {{14, 0x90, 0}, {34, 0x92, 0}, {25, 0x93, 0}, {8, 0x99, 0}};
const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 8000, 0, 1, {}}, {25, 8000, 0, 1, {}}, {8, 8000, 0, 1, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{28, 8000, 0, 1, {}}, {32, 8000, 0, 1, {}}, {22, 8000, 0, 1, {}}};

const PsFlavour kFlavour = {kVideoAccepted, kAudioAccepted, kVideoTypes, kAudioTypes,
                            kVideoC,        kAudioC,        kVideoCPP,   kAudioCPP};

}  // namespace

CGaysPsPacket::CGaysPsPacket() : CPSPackaging(kFlavour) {}

bool CGaysPsPacket::Is_Frame_Supported(const SGFrameInfo* frame)
{
    if (frame && frame->frame_type == 2 && frame->sample_rate != kTelephoneRate) {
        return false;
    }
    return CPSPackaging::Is_Frame_Supported(frame);
}

int64_t CGaysPsPacket::Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (frame->encode_type == 14 && frame->sample_rate != kTelephoneRate) {
        SP_LOG(kLogError, "Sample Rate must be 8K in G711, actual value: %d.\n", frame->sample_rate);
        return -1;
    }
    return CPSPackaging::Packet_Audio_Frame(frame, out);
}

}  // namespace StreamPackage
}  // namespace Zolva
