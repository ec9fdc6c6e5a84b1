#include "app/local/ISplit.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Display {

bool ISplit::setMode(int, int) { return Local::notImplemented(); }
bool ISplit::setChannel(int, int) { return Local::notImplemented(); }
bool ISplit::getCaps(Json::Value&) { return Local::notImplemented(); }

} // namespace Display
} // namespace Zolva
