#include "streampackage/tspacket/ts/StdTSPackage.h"

#include <iterator>

#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {9, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}, {26, 0, 0, 0, {}}, {31, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {6, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {33, 0, 0, 0, {}}, {38, 0, 0, 0, {}}};

}  // namespace

bool CStdTSPackage::Is_Frame_Supported(const SGFrameInfo* frame)
{
    if (!frame) {
        return false;
    }
    if (frame->frame_type == 1) {
        switch (frame->encode_type) {
        case 4: case 2: case 8: case 1: case 12: case 9: return true;
        default: return false;
        }
    }
    if (frame->frame_type == 2) {
        switch (frame->encode_type) {
        case 26: case 31: case 14: case 22: return true;
        default: return false;
        }
    }
    return false;
}

int CStdTSPackage::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list,
                          count, __FILE__, __LINE__);
}

int CStdTSPackage::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCPP, int(std::size(kVideoCPP)), kAudioCPP, int(std::size(kAudioCPP)),
                          list, count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
