// VideoInAnalyse::IVideoInAnalyse ("VideoInAnalyse::IVideoInAnalyse"): the
// video-input analysis of the device: capabilities of a channel, free
// analysers, the channels that take part (remote and local) and the
// templates of the analysis configuration. No component of this device
// implements it; every operation of the base sets the last error
// 0x10030010 and answers false.
#pragma once

#include <vector>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace VideoInAnalyse {

class IVideoInAnalyse : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "VideoInAnalyse::IVideoInAnalyse"; }

    // channel -1: the device's capabilities.
    virtual bool getCaps(int channel, Json::Value& caps);
    virtual bool getFreeAnalyserCount(int& count);
    virtual bool getChannels(std::vector<int>& remote, std::vector<int>& local);
    virtual bool getTemplateRule(int channel, const char* className, Json::Value& params);
    virtual bool getTemplateGlobal(int channel, Json::Value& params);
    virtual bool getTemplateModule(int channel, const char* className, Json::Value& params);
};

} // namespace VideoInAnalyse
} // namespace Zolva
