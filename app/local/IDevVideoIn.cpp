#include "app/local/IDevVideoIn.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevVideoIn::getMaxSize(Size&) { return notImplemented(); }
bool IDevVideoIn::getMaxFrameRate(int, int, float&) { return notImplemented(); }
bool IDevVideoIn::getCaps(Json::Value&) { return notImplemented(); }
bool IDevVideoIn::getCoverCount(int&) { return notImplemented(); }
bool IDevVideoIn::getCoverType(int&) { return notImplemented(); }
bool IDevVideoIn::getTitleCount(int&) { return notImplemented(); }
bool IDevVideoIn::setColor(int, int, int, int) { return notImplemented(); }
bool IDevVideoIn::setCover(int, bool, const Rect&, const Color&) { return notImplemented(); }
bool IDevVideoIn::setBackgroundColor(const Color&) { return notImplemented(); }
bool IDevVideoIn::ptz(int, int, float) { return notImplemented(); }
bool IDevVideoIn::getCurrentWindow(Rect&) { return notImplemented(); }
bool IDevVideoIn::setCurrentWindow(const Rect&) { return notImplemented(); }
bool IDevVideoIn::enableAutoIris(bool) { return notImplemented(); }
bool IDevVideoIn::adjustIris(int) { return notImplemented(); }
bool IDevVideoIn::generateStrobe() { return notImplemented(); }
bool IDevVideoIn::getCapsEx(const char*, Json::Value&) { return notImplemented(); }
bool IDevVideoIn::setFishEyeEPtz(const Json::Value&) { return notImplemented(); }
bool IDevVideoIn::getFishEyeWinInfo(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IDevVideoIn::autoFocus() { return notImplemented(); }
bool IDevVideoIn::getFocusStatus(Json::Value&) { return notImplemented(); }
bool IDevVideoIn::adjustFocus(float, float) { return notImplemented(); }
bool IDevVideoIn::resetEQ() { return notImplemented(); }
bool IDevVideoIn::adjustFocusContinuously(float, float) { return notImplemented(); }
bool IDevVideoIn::autoSetMargin() { return notImplemented(); }
bool IDevVideoIn::getVideoInStatus(Json::Value&) { return notImplemented(); }
bool IDevVideoIn::testSyncPhaseBright(int&, int&) { return notImplemented(); }
bool IDevVideoIn::cancelTestSyncPhaseBright() { return notImplemented(); }
bool IDevVideoIn::setVideoSource(const Json::Value&) { return notImplemented(); }
bool IDevVideoIn::getVideoSource(Json::Value&) { return notImplemented(); }
bool IDevVideoIn::getDenoiseInfo(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IDevVideoIn::focusRegion(const char*, const Json::Value&) { return notImplemented(); }
bool IDevVideoIn::stopAutoFocus() { return notImplemented(); }
bool IDevVideoIn::getExternalSyncState(int&) { return notImplemented(); }
bool IDevVideoIn::setFishEyeOverlay(bool, Rect&) { return notImplemented(); }
bool IDevVideoIn::resetFocusOptions() { return notImplemented(); }

} // namespace Media
} // namespace Zolva
