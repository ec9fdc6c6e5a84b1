#include "app/local/IDevVideoDetect.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

bool IDevVideoDetect::getCaps(Json::Value&) { return Local::notImplemented(); }
bool IDevVideoDetect::attachMotionData(EventProc) { return Local::notImplemented(); }
bool IDevVideoDetect::detachMotionData(EventProc) { return Local::notImplemented(); }

} // namespace Media
} // namespace Zolva
