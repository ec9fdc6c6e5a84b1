#include "app/local/IDevVideoOut.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevVideoOut::getCaps(Json::Value&) { return notImplemented(); }
bool IDevVideoOut::setMargin(const Rect&) { return notImplemented(); }
bool IDevVideoOut::setColor(int, int, int, int) { return notImplemented(); }
bool IDevVideoOut::setBackgroundColor(const Color&) { return notImplemented(); }
bool IDevVideoOut::enumModes(Json::Value&) { return notImplemented(); }
bool IDevVideoOut::setSize(const Size&) { return notImplemented(); }
bool IDevVideoOut::setAdapter(int) { return notImplemented(); }
bool IDevVideoOut::getAdapter(int&) { return notImplemented(); }
bool IDevVideoOut::layout(unsigned int, bool, const Rect&, const Rect&, int) { return notImplemented(); }
bool IDevVideoOut::enableLayer(int, bool) { return notImplemented(); }
bool IDevVideoOut::setHotPlugMode(const char*) { return notImplemented(); }
bool IDevVideoOut::getBindType(int&) { return notImplemented(); }
bool IDevVideoOut::isMonitorConnected(bool&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
