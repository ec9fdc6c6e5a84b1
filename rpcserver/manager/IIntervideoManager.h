// Manager::IIntervideoManager ("IntervideoManager"): the modules that link
// the device to other vendors' platforms, and their versions. No component
// of this device implements it; the JSON-RPC service "IntervideoManager"
// takes its failure paths. The base's operation sets the last error
// 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class IIntervideoManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "IntervideoManager"; }

    // The version information of the named module.
    virtual bool getVersion(const char* name, Json::Value& info);
};

} // namespace Manager
} // namespace Zolva
