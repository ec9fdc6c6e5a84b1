// Intelli::IDevVideoAnalyse ("DevVideoAnalyse"): the video analysis of one
// channel (its factory counts the channels and is given the channel
// number): capabilities, module states, calibration between two screen
// points, algorithm versions, rule templates, internal tuning options and
// the objects to analyse. No component of this device implements it; every
// operation of the base sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Intelli {

class IDevVideoAnalyse : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        // The number of channels served (getFactoryCount).
        virtual bool query(int& channels) = 0;
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevVideoAnalyse"; }

    // Calibration directions.
    enum Direction { horizontal = 0, vertical = 1, any = 2, cross = 3 };

    virtual bool getCaps(Json::Value& caps);
    virtual bool setModuleState(int index, int state);
    // The real length between two screen points, for a direction.
    virtual bool testCalibrateWithScreenPoints(int direction, int startX, int startY, int endX, int endY,
                                               float& length);
    virtual bool getAlgorithmVersion(Json::Value& versions);
    virtual bool tuneInternalOptions(const Json::Value& options);
    virtual bool getInternalOptions(Json::Value& options);
    virtual bool resetInternalOptions();
    virtual bool setAnalyseObject(const Json::Value& object);
    virtual bool getTemplateRule(const char* rule, Json::Value& params);
};

} // namespace Intelli
} // namespace Zolva
