#include "app/local/IDeviceDiscovery.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace NetApp {

bool IDeviceDiscovery::setConfig(const char*, const char*, const char*, const Json::Value&)
{
    return Local::notImplemented();
}

bool IDeviceDiscovery::attach(const Proc&) { return Local::notImplemented(); }
bool IDeviceDiscovery::detach(const Proc&) { return Local::notImplemented(); }
bool IDeviceDiscovery::start(int) { return Local::notImplemented(); }
bool IDeviceDiscovery::stop() { return Local::notImplemented(); }
bool IDeviceDiscovery::refresh(const Json::Value&, int) { return Local::notImplemented(); }
bool IDeviceDiscovery::ipScan(const char*, const char*, int) { return Local::notImplemented(); }

} // namespace NetApp
} // namespace Zolva
