#include "app/capture/IDevVideoCapture.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Device {

bool IDevVideoCapture::setPacketReceiver(IPacketReceiver*)
{
    return Local::notImplemented();
}

} // namespace Device
} // namespace Zolva
