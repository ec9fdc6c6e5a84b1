#include "rpcserver/intelli/IIntelli.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Intelli {

using Local::notImplemented;

int IIntelli::getVideoAnalyseDeviceChannels()
{
    notImplemented();
    return -1;
}

bool IHeatMap::getPicByTime(const Json::Value&, unsigned int&, unsigned int&, Json::Value&, Memory::CPacket&)
{
    return notImplemented();
}

} // namespace Intelli
} // namespace Zolva
