#include "infra/infra3/Function.h"

#include <cstdlib>

#include <cxxabi.h>

namespace Zolva {
namespace Infra {
namespace Detail {

const char* readableTypeName(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    return status == 0 && readable != nullptr ? readable : mangled;
}

} // namespace Detail
} // namespace Infra
} // namespace Zolva
