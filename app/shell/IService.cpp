#include "app/shell/IService.h"

#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Service {

namespace {

bool notImplemented()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

} // namespace

bool IService::showMainWindow() { return notImplemented(); }
bool IService::closeMainWindow() { return notImplemented(); }
bool IService::showWarning(const char*) { return notImplemented(); }
bool IService::isAnotherInstance() { return notImplemented(); }

#define VL_SERVICE_RESERVED(n) \
    bool IService::reserved##n() { return notImplemented(); }
VL_SERVICE_RESERVED(10)
VL_SERVICE_RESERVED(11)
VL_SERVICE_RESERVED(12)
VL_SERVICE_RESERVED(13)
VL_SERVICE_RESERVED(14)
VL_SERVICE_RESERVED(15)
VL_SERVICE_RESERVED(16)
VL_SERVICE_RESERVED(17)
VL_SERVICE_RESERVED(18)
VL_SERVICE_RESERVED(19)
VL_SERVICE_RESERVED(20)
VL_SERVICE_RESERVED(21)
VL_SERVICE_RESERVED(22)
VL_SERVICE_RESERVED(23)
VL_SERVICE_RESERVED(24)
VL_SERVICE_RESERVED(25)
VL_SERVICE_RESERVED(26)
VL_SERVICE_RESERVED(27)
VL_SERVICE_RESERVED(28)
VL_SERVICE_RESERVED(29)
VL_SERVICE_RESERVED(30)
VL_SERVICE_RESERVED(31)
VL_SERVICE_RESERVED(32)
VL_SERVICE_RESERVED(33)
#undef VL_SERVICE_RESERVED

} // namespace Service
} // namespace Zolva
