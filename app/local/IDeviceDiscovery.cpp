#include "app/local/IDeviceDiscovery.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace NetApp {

bool IDeviceDiscovery::setConfig(const char*, const char*, const char*, const Json::Value&)
{
    return Local::notImplemented();
}

} // namespace NetApp
} // namespace Zolva
