#include "rpcserver/media/MediaGroup.h"

#include <new>

namespace Zolva {
namespace Media {
namespace MediaSvr {

CMediaComponentService::CMediaComponentService() : CGroupComponentService("media", eager) {}

CMediaSupplier::CMediaSupplier() : TGroupSupplier("media") {}

CMediaSupplier* createMediaSupplier()
{
    return new (std::nothrow) CMediaSupplier;
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
