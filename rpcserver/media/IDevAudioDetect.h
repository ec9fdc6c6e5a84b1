// Media::IDevAudioDetect ("DevAudioDetect"): the audio detection of one
// channel (its factory is given the channel number): its capabilities and
// its detection data, reported to the attached procedures on its own
// thread. No component of this device implements it; every operation of
// the base sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IDevAudioDetect : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevAudioDetect"; }

    // One event of detection data.
    typedef Infra::TFunction1<void, const Json::Value&> EventProc;
    typedef Infra::TFunction1<bool, EventProc> EventProcFn;

    virtual bool attachDetectData(EventProc proc);
    virtual bool detachDetectData(EventProc proc);
    virtual bool getCaps(Json::Value& caps);
};

} // namespace Media
} // namespace Zolva
