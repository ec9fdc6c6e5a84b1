// Comm::IPtz ("Ptz"): the pan-tilt-zoom head and lens of one channel (its
// factory is given the channel number). No component of this device
// implements it, so every lookup comes back empty and callers take their
// failure path. Every operation answers a bool; each sets the last error
// 0x10030010 and answers false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include <string>

#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

// Three numbers whose meaning (position, translation, speed, screen point)
// is the component's.
struct PtzVector {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct PtzMotorSteps {
    unsigned int x = 0;
    unsigned int y = 0;
    unsigned int z = 0;
};

struct PtzScreenDetail {
    int index = 0;
    int timeInterval = 0;
    bool isLastScreen = false;
};

class IPtz : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
        // The number of channels with a head; false when the factory cannot tell.
        virtual bool query(int& channels)
        {
            (void)channels;
            return false;
        }
    };

    // Receives the events of one kind: (channel, value).
    typedef Infra::TFunction2<void, int, const Json::Value&> EventProc;
    // An attach or detach operation as a callable.
    typedef Infra::TFunction1<bool, const EventProc&> EventProcFn;
    using StatusProc = EventProc;

    static const char* iid() { return "Ptz"; }

    // The names of the protocols the head can speak, as an array of texts;
    // the DVRIP PTZ record carries a protocol as its index in this list.
    virtual bool getProtocolList(Json::Value& list);
    // The capabilities of the protocol in use: "Name", the address, preset,
    // tour, pattern, speed and aux ranges, "Type", "Menu" and the masks.
    virtual bool getCurrentProtocolCaps(Json::Value& caps);
    virtual bool reset();
    virtual bool moveAbsolutely(const PtzVector& position, const PtzVector& speed);
    virtual bool moveAbsolutely(const PtzVector& position);
    virtual bool moveRelatively(const PtzVector& translation, const PtzVector& speed);
    virtual bool moveRelatively(const PtzVector& translation);
    // caps: "Type" (unsigned; 2 is a matrix) and "Internal" (unsigned, the
    // milliseconds a held command lasts after its last repetition), among
    // others.
    virtual bool getCaps(Json::Value& caps);
    virtual bool moveDirectly(const PtzVector& screen);
    virtual bool moveContinuously(const PtzVector& speed, int timeout);
    virtual bool stopMove();
    virtual bool isMoving(bool& moving);
    // The head's state: "Postion" [pan, tilt, zoom] (pan and tilt in -1..1
    // of a half turn, zoom in 0..1), "MoveStatus", "Action", "ActionID",
    // "IsEffectiveInTimeSection".
    virtual bool getStatus(Json::Value& status);
    // (channel, status) on every change of the head's state, on the head's
    // own thread. detachStatusProc waits for a call of the proc in progress
    // on another thread.
    virtual bool attachStatusProc(const EventProc& proc);
    virtual bool detachStatusProc(const EventProc& proc);
    virtual bool focusManually(float change);
    virtual bool setIrisValue(float value);
    virtual bool adjustIris(float change);
    virtual bool setPreset(int index, const char* name);
    virtual bool getPresets(Json::Value& presets);
    virtual bool gotoPreset(int index, const PtzVector& speed);
    virtual bool gotoPreset(int index);
    virtual bool removePreset(int index);
    virtual bool setHomePosition();
    virtual bool gotoHomePosition();
    virtual bool setTour(int index, const char* name);
    virtual bool getTours(Json::Value& tours);
    virtual bool removeTour(int index);
    virtual bool addTourPoint(int index, int point, int presetIndex, int duration, float speed);
    virtual bool removeTourPoint(int index, int point, int presetIndex);
    virtual bool getTourPoints(int index, Json::Value& points);
    virtual bool startTour(int index);
    virtual bool autoTour();
    virtual bool stopTour(int index);
    virtual bool startPatternRecord(int index, const char* name);
    virtual bool stopPatternRecord(int index);
    virtual bool getPatterns(Json::Value& patterns);
    virtual bool removePattern(int index);
    virtual bool startPatternReplay(int index);
    virtual bool stopPatternReplay(int index);
    virtual bool menuControl(const char* key);
    virtual bool auxControl(const char* function, bool open);
    // limitMode: 0 left, 1 right.
    virtual bool setScanLimit(int index, int limitMode);
    virtual bool startScan(int index, int speed);
    virtual bool stopScan(int index);
    virtual bool restartPtz();
    virtual bool restartCamera();
    virtual bool markLimit(int type);
    virtual bool gotoLimit(int type);
    virtual bool enableLimit(bool enable);
    virtual bool continueMoveDirectly(const PtzScreenDetail& detail, const PtzVector& screen);
    virtual bool focusContinuously(float speed, int timeout);
    virtual bool focusAbsolutely(float value, float speed);
    virtual bool focusRelatively(float value, float speed);
    virtual bool stopFocus();
    virtual bool attachViewRangeStatus(const EventProc& proc);
    virtual bool detachViewRangeStatus(const EventProc& proc);
    virtual bool setViewRange(const Json::Value& viewRange);
    virtual bool getViewRangeStatus(Json::Value& status);
    virtual bool focusRegion(const Json::Value& params);
    virtual bool attachWeatherInfo(const EventProc& proc);
    virtual bool detachWeatherInfo(const EventProc& proc);
    virtual bool lensInit();
    virtual bool setDirection(const char* direction);
    virtual bool addSoftTourPoint(int index, int point, int presetIndex, int duration, float speed);
    virtual bool getMotorSteps(PtzMotorSteps& steps);
    virtual bool setMotorSteps(const PtzMotorSteps& steps, const PtzVector& speed);
    // Starts or stops the named command ("Up", "ZoomTele", "GotoPreset" ...)
    // with its four arguments.
    virtual bool start(const char* command, int arg1, int arg2, int arg3, int arg4);
    virtual bool stop(const char* command, int arg1, int arg2, int arg3, int arg4);
    virtual bool getZoomValue(int& value);
    virtual bool directionCalibration();
    virtual bool moveAutoPan(const PtzVector& speed, int timeout);
    virtual bool getOperationStatus(Json::Value& status);
    virtual bool getLifetimeEncrypt(Json::Value& lifetime);
    virtual bool getStartupStatus(std::string& status);
    virtual bool getProtocol(Json::Value& info);
    virtual bool setStatisticPlan(const char* type, int id);
    virtual bool gotoStatisticPlan(const char* type, int id);
};

} // namespace Comm
} // namespace Zolva
