#include "app/local/NotImplemented.h"

#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Local {

bool notImplemented()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

} // namespace Local
} // namespace Zolva
