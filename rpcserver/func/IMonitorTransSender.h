// Function::IMonitorTransSender ("Function::MonitorTransSender"): pushes the
// live stream of one channel to a destination the client names, under a
// token the sender chooses (0 never names a push). No component of this
// device implements it; every operation of the base sets the last error
// 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "rpcserver/func/TransRecords.h"

namespace Zolva {
namespace Function {

class IMonitorTransSender : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Function::MonitorTransSender"; }

    virtual bool start(int transport, TransAddress destination, int channel, const MonitorStreamFormat* stream,
                       unsigned int* token);
    virtual bool setIFrame(unsigned int token);
    virtual bool stop(unsigned int token);
};

} // namespace Function
} // namespace Zolva
