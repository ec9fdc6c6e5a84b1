// Intelli::IVideoStatServer ("Intelli::VideoStatServer"): the video
// statistics of one channel (its factory is given the channel number):
// started and stopped, summarised, searched page by page with a token, and
// reported as a stream of events to the attached procedures, on the
// component's own thread. No component of this device implements it; every
// operation of the base sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Intelli {

class IVideoStatServer : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "Intelli::VideoStatServer"; }

    // One statistics event.
    typedef Infra::TFunction1<void, const Json::Value&> EventProc;
    typedef Infra::TFunction1<bool, EventProc> EventProcFn;

    virtual bool start();
    virtual bool stop();
    virtual bool attach(EventProc proc);
    virtual bool detach(EventProc proc);
    virtual bool getSummary(Json::Value& summary);
    virtual bool startFind(const Json::Value& condition, int& token, int& totalCount);
    // Up to `count` records from `beginNumber` on into `info`; `found` is
    // the number read.
    virtual bool doFind(int token, unsigned int beginNumber, unsigned int count, int& found, Json::Value& info);
    virtual bool stopFind(int token);
    virtual bool clearSectionStat();
};

} // namespace Intelli
} // namespace Zolva
