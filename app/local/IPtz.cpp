#include "app/local/IPtz.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Comm {

using Local::notImplemented;

bool IPtz::getProtocolList(Json::Value&) { return notImplemented(); }
bool IPtz::getCurrentProtocolCaps(Json::Value&) { return notImplemented(); }
bool IPtz::reset() { return notImplemented(); }
bool IPtz::moveAbsolutely(const PtzVector&, const PtzVector&) { return notImplemented(); }
bool IPtz::moveAbsolutely(const PtzVector&) { return notImplemented(); }
bool IPtz::moveRelatively(const PtzVector&, const PtzVector&) { return notImplemented(); }
bool IPtz::moveRelatively(const PtzVector&) { return notImplemented(); }
bool IPtz::getCaps(Json::Value&) { return notImplemented(); }
bool IPtz::moveDirectly(const PtzVector&) { return notImplemented(); }
bool IPtz::moveContinuously(const PtzVector&, int) { return notImplemented(); }
bool IPtz::stopMove() { return notImplemented(); }
bool IPtz::isMoving(bool&) { return notImplemented(); }
bool IPtz::getStatus(Json::Value&) { return notImplemented(); }
bool IPtz::attachStatusProc(const EventProc&) { return notImplemented(); }
bool IPtz::detachStatusProc(const EventProc&) { return notImplemented(); }
bool IPtz::focusManually(float) { return notImplemented(); }
bool IPtz::setIrisValue(float) { return notImplemented(); }
bool IPtz::adjustIris(float) { return notImplemented(); }
bool IPtz::setPreset(int, const char*) { return notImplemented(); }
bool IPtz::getPresets(Json::Value&) { return notImplemented(); }
bool IPtz::gotoPreset(int, const PtzVector&) { return notImplemented(); }
bool IPtz::gotoPreset(int) { return notImplemented(); }
bool IPtz::removePreset(int) { return notImplemented(); }
bool IPtz::setHomePosition() { return notImplemented(); }
bool IPtz::gotoHomePosition() { return notImplemented(); }
bool IPtz::setTour(int, const char*) { return notImplemented(); }
bool IPtz::getTours(Json::Value&) { return notImplemented(); }
bool IPtz::removeTour(int) { return notImplemented(); }
bool IPtz::addTourPoint(int, int, int, int, float) { return notImplemented(); }
bool IPtz::removeTourPoint(int, int, int) { return notImplemented(); }
bool IPtz::getTourPoints(int, Json::Value&) { return notImplemented(); }
bool IPtz::startTour(int) { return notImplemented(); }
bool IPtz::autoTour() { return notImplemented(); }
bool IPtz::stopTour(int) { return notImplemented(); }
bool IPtz::startPatternRecord(int, const char*) { return notImplemented(); }
bool IPtz::stopPatternRecord(int) { return notImplemented(); }
bool IPtz::getPatterns(Json::Value&) { return notImplemented(); }
bool IPtz::removePattern(int) { return notImplemented(); }
bool IPtz::startPatternReplay(int) { return notImplemented(); }
bool IPtz::stopPatternReplay(int) { return notImplemented(); }
bool IPtz::menuControl(const char*) { return notImplemented(); }
bool IPtz::auxControl(const char*, bool) { return notImplemented(); }
bool IPtz::setScanLimit(int, int) { return notImplemented(); }
bool IPtz::startScan(int, int) { return notImplemented(); }
bool IPtz::stopScan(int) { return notImplemented(); }
bool IPtz::restartPtz() { return notImplemented(); }
bool IPtz::restartCamera() { return notImplemented(); }
bool IPtz::markLimit(int) { return notImplemented(); }
bool IPtz::gotoLimit(int) { return notImplemented(); }
bool IPtz::enableLimit(bool) { return notImplemented(); }
bool IPtz::continueMoveDirectly(const PtzScreenDetail&, const PtzVector&) { return notImplemented(); }
bool IPtz::focusContinuously(float, int) { return notImplemented(); }
bool IPtz::focusAbsolutely(float, float) { return notImplemented(); }
bool IPtz::focusRelatively(float, float) { return notImplemented(); }
bool IPtz::stopFocus() { return notImplemented(); }
bool IPtz::attachViewRangeStatus(const EventProc&) { return notImplemented(); }
bool IPtz::detachViewRangeStatus(const EventProc&) { return notImplemented(); }
bool IPtz::setViewRange(const Json::Value&) { return notImplemented(); }
bool IPtz::getViewRangeStatus(Json::Value&) { return notImplemented(); }
bool IPtz::focusRegion(const Json::Value&) { return notImplemented(); }
bool IPtz::attachWeatherInfo(const EventProc&) { return notImplemented(); }
bool IPtz::detachWeatherInfo(const EventProc&) { return notImplemented(); }
bool IPtz::lensInit() { return notImplemented(); }
bool IPtz::setDirection(const char*) { return notImplemented(); }
bool IPtz::addSoftTourPoint(int, int, int, int, float) { return notImplemented(); }
bool IPtz::getMotorSteps(PtzMotorSteps&) { return notImplemented(); }
bool IPtz::setMotorSteps(const PtzMotorSteps&, const PtzVector&) { return notImplemented(); }
bool IPtz::start(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::stop(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::getZoomValue(int&) { return notImplemented(); }
bool IPtz::directionCalibration() { return notImplemented(); }
bool IPtz::moveAutoPan(const PtzVector&, int) { return notImplemented(); }
bool IPtz::getOperationStatus(Json::Value&) { return notImplemented(); }
bool IPtz::getLifetimeEncrypt(Json::Value&) { return notImplemented(); }
bool IPtz::getStartupStatus(std::string&) { return notImplemented(); }
bool IPtz::getProtocol(Json::Value&) { return notImplemented(); }
bool IPtz::setStatisticPlan(const char*, int) { return notImplemented(); }
bool IPtz::gotoStatisticPlan(const char*, int) { return notImplemented(); }

} // namespace Comm
} // namespace Zolva
