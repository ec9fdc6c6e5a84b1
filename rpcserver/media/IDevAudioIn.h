// Media::IDevAudioIn ("DevAudioIn"): one audio input of the device, made per
// channel by its factory. No component of this device implements it; the
// base's operation sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IDevAudioIn : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual bool query(int& channels) = 0;
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevAudioIn"; }

    virtual bool getCaps(Json::Value& caps);
};

// Media::IDevAudioOut ("DevAudioOut"): the audio outputs; only their
// factory's count is asked for.
class IDevAudioOut : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual bool query(int& channels) = 0;
    };

    static const char* iid() { return "DevAudioOut"; }
};

} // namespace Media
} // namespace Zolva
