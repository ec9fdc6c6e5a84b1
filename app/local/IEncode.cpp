#include "app/local/IEncode.h"

#include "infra/infra3/Error.h"

namespace Zolva {
namespace Media {

bool IEncode::getConfigCaps(int, int, const Json::Value&, Json::Value&)
{
    Infra::setLastError(0x10030010);
    return false;
}

bool IEncode::getConfigCaps(const Json::Value&, Json::Value&)
{
    Infra::setLastError(0x10030010);
    return false;
}

}  // namespace Media
}  // namespace Zolva
