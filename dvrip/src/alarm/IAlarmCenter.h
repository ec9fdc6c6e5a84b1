// Zolva2ProtocolCompact::IAlarmCenter ("Zolva2ProtocolCompact::AlarmCenter"):
// the alarm upload to the configured alarm server. The network service
// starts it once; operations a component leaves alone set the last error
// 0x10030010 and answer false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IAlarmCenter : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::AlarmCenter"; }

    virtual bool start();
    virtual bool stop();
};

} // namespace Zolva2ProtocolCompact
} // namespace Zolva
