// Media::IEncode ("Encode"): the device's encoding capabilities. No
// component of this system implements it; callers look it up and take
// their failure path when it is missing. Every operation of the base
// reports "not implemented" (last error 0x10030010) and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IEncode : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Encode"; }

    // Capabilities of one stream of a channel for the given configurations
    // (an array); caps is an array of one capability object per entry.
    virtual bool getConfigCaps(int channel, int stream, const Json::Value& configs, Json::Value& caps);
    virtual bool getConfigCaps(const Json::Value& configs, Json::Value& caps);
};

}  // namespace Media
}  // namespace Zolva
