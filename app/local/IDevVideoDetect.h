// Media::IDevVideoDetect ("DevVideoDetect"): the video-detection
// capabilities of one channel (its factory is given the channel number).
// No component of this device implements it, so every lookup comes back
// empty; callers fall back to the capabilities of a device without one.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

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
};

} // namespace Media
} // namespace Zolva
