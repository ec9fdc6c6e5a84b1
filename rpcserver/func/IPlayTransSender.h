// Function::IPlayTransSender ("Function::PlayTransSender"): pushes recorded
// video of one channel and time span to a destination the client names and
// steers the push like a player. An end-mark procedure, once attached, gets
// the token of each push that reached its end; detach takes a procedure
// equal to the one attached. No component of this device implements it;
// every operation of the base sets the last error 0x10030010 and answers
// false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"
#include "rpcserver/func/TransRecords.h"

namespace Zolva {
namespace Function {

class IPlayTransSender : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    typedef Infra::TFunction1<void, unsigned int> EndMarkProc;

    static const char* iid() { return "Function::PlayTransSender"; }

    virtual bool start(int transport, TransAddress destination, int channel, const PlaybackInfo* info,
                       unsigned int* token);
    virtual bool stop(unsigned int token);
    virtual bool pause(unsigned int token);
    virtual bool resume(unsigned int token);
    virtual bool setSpeed(unsigned int token, float speed);
    virtual bool getSpeed(unsigned int token, float* speed);
    virtual bool seekBySeconds(unsigned int token, int seconds, int seekPos);
    virtual bool attachEndMark(EndMarkProc proc);
    virtual bool detachEndMark(EndMarkProc proc);
};

} // namespace Function
} // namespace Zolva
