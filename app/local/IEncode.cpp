#include "app/local/IEncode.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IEncode::getConfigCaps(int, int, const Json::Value&, Json::Value&) { return notImplemented(); }
bool IEncode::getConfigCaps(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IEncode::getCaps(Json::Value&) { return notImplemented(); }
bool IEncode::updateOverlayPicture(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IEncode::setDefinitionMode(const Json::Value&) { return notImplemented(); }
bool IEncode::getDefinitionMode(int, Json::Value&) { return notImplemented(); }
bool IEncode::saveMode(const Json::Value&) { return notImplemented(); }
bool IEncode::getEncodeType(int, int&) { return notImplemented(); }
bool IEncode::getSmartCaps(int, const Json::Value&, Json::Value&) { return notImplemented(); }
bool IEncode::getCropCaps(int, CropCaps&) { return notImplemented(); }
bool IEncode::getNAACaps(int, NAACaps&) { return notImplemented(); }

}  // namespace Media
}  // namespace Zolva
