// Media::IDevVideoDetect ("DevVideoDetect"): the video detection of one
// channel (its factory is given the channel number): its capabilities and
// its motion data, which it reports to the procedures attached to it, on
// its own thread. No component of this device implements it, so every
// lookup comes back empty; callers fall back to the capabilities of a
// device without one.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IDevVideoDetect : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevVideoDetect"; }

    // caps: "DetectVersion" (array of version texts), "MotionColumns"
    // (columns of the motion grid) and others. Not implemented by default.
    virtual bool getCaps(Json::Value& caps);

    // One event of motion data.
    typedef Infra::TFunction1<void, const Json::Value&> EventProc;
    typedef Infra::TFunction1<bool, EventProc> EventProcFn;
    // The procedure is called until it is detached; detach finds it by
    // equality. Not implemented by default.
    virtual bool attachMotionData(EventProc proc);
    virtual bool detachMotionData(EventProc proc);
};

} // namespace Media
} // namespace Zolva
