#include "dvrip/src/config/DecodeComponents.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Display {

bool IDecodeManager::getVideoInfo(Json::Value&) { return Local::notImplemented(); }
bool IVideoGroup::controlTour(const std::string&, int) { return Local::notImplemented(); }

}  // namespace Display
}  // namespace Zolva
