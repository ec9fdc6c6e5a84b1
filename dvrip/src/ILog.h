// Manager::ILog ("Log"): the device log. No component of this device
// implements it; callers look it up and take their failure path when it is
// missing. Only the operations that callers here use are declared.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class ILog : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Log"; }

    // Adds one entry: its name ("SetCurrentTime", "Data.StartPlay" ...), its
    // content and a flags word (0).
    virtual bool addLog(const char* name, const Json::Value& data, int flags) = 0;
    // Empties the log. Not implemented by default (last error 0x10030010,
    // false).
    virtual bool clear();
};

} // namespace Manager
} // namespace Zolva
