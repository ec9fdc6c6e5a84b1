#include "app/local/IWLAN.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace NetApp {

using Local::notImplemented;

bool IWLAN::scan(const char*, Json::Value&, int&) { return notImplemented(); }
bool IWLAN::getWorkState(Json::Value&) { return notImplemented(); }

}  // namespace NetApp
}  // namespace Zolva
