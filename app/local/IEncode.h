// Media::IEncode ("Encode"): the device's encoding capabilities. No
// component of this system implements it; callers look it up and take
// their failure path when it is missing. Every operation of the base
// reports "not implemented" (last error 0x10030010) and answers false.
#pragma once

#include <cstdint>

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

    // Which extra streams can be cropped: byte 0 for "Extra1", byte 32 for
    // "Extra2" (non-zero: supported); the rest is the component's.
    struct CropCaps {
        uint8_t bytes[128];
    };
    // Network adaptation: bytes 0..2 the extra streams' adaptation, 3 the
    // main stream's, 4 the main stream's IP smoothing, 5..7 the extra
    // streams' (signed values); the rest is the component's.
    struct NAACaps {
        int8_t bytes[128];
    };

    // Capabilities of one stream of a channel for the given configurations
    // (an array); caps is an array of one capability object per entry.
    virtual bool getConfigCaps(int channel, int stream, const Json::Value& configs, Json::Value& caps);
    // The same for every channel.
    virtual bool getConfigCaps(const Json::Value& configs, Json::Value& caps);
    virtual bool getCaps(Json::Value& caps);
    virtual bool updateOverlayPicture(const Json::Value& pictures, Json::Value& infos);
    virtual bool setDefinitionMode(const Json::Value& info);
    virtual bool getDefinitionMode(int channel, Json::Value& info);
    virtual bool saveMode(const Json::Value& mode);
    virtual bool getEncodeType(int channel, int& type);
    virtual bool getSmartCaps(int channel, const Json::Value& configs, Json::Value& caps);
    virtual bool getCropCaps(int channel, CropCaps& caps);
    virtual bool getNAACaps(int channel, NAACaps& caps);
};

}  // namespace Media
}  // namespace Zolva
