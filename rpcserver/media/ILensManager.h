// Media::ILensManager ("Media::LensManager") and Media::IVideoProcessManager
// ("Media::VideoProcessManager"): a channel's lens (curve, identity) and the
// capabilities of its video-processing functions. No component of this
// device implements them; every operation of the bases sets the last error
// 0x10030010 and answers false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class ILensManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Media::LensManager"; }

    struct LensParam {
        uint32_t LensID;
        uint32_t LensIDSource;
        uint32_t LensExtID;
    };

    virtual bool curveAdjust(int channel, const char* mode);
    virtual bool setLensParam(int channel, const LensParam& param);
    virtual bool getLensParam(int channel, LensParam& param);
};

class IVideoProcessManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Media::VideoProcessManager"; }

    virtual bool getCaps(int channel, const char* name, Json::Value& caps);
};

} // namespace Media
} // namespace Zolva
