// CStdTSPackage: the transport stream packer of writer type 10; the encode
// types it accepts and its capability lists.
#pragma once

#include "streampackage/tspacket/tspackagebase/TSPackageBase.h"

namespace Zolva {
namespace StreamPackage {

class CStdTSPackage : public CTSPackageBase
{
public:
    bool Is_Frame_Supported(const SGFrameInfo* frame) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;
};

}  // namespace StreamPackage
}  // namespace Zolva
