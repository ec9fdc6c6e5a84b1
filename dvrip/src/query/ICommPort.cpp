#include "dvrip/src/query/ICommPort.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Comm {

bool ICommPort::hasGps(int)
{
    return Local::notImplemented();
}

bool ICommPort::getProtocolList(Json::Value&)
{
    return Local::notImplemented();
}

}  // namespace Comm
}  // namespace Zolva
