// Media::ISpeak ("Media::Speak"): plays audio files through the device's
// speaker. Files are named by path. No component of this device implements
// it; every operation of the base sets the last error 0x10030010 and
// answers false.
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class ISpeak : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Media::Speak"; }

    // status comes in as "Error"; the component may replace it.
    virtual bool startPlay(const char* path, std::string& status);
    virtual bool stopPlay();
    virtual bool selectPlay(const Json::Value& types, const char* path);
    virtual bool getCaps(Json::Value& caps);
    virtual bool startPlayEx(const Json::Value& info);
    virtual bool stopPlayEx();
    virtual bool updateFiles(const Json::Value& info);
};

} // namespace Media
} // namespace Zolva
