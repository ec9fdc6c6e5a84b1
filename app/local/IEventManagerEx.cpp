#include "app/local/IEventManagerEx.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IEventManagerEx::attach(Proc) { return notImplemented(); }
bool IEventManagerEx::detach(Proc) { return notImplemented(); }
bool IEventManagerEx::notify(int, const char*) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
