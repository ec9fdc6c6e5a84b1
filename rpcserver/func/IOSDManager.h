// Function::IOSDManager ("Function::OSDManager"): the pictures the device
// overlays on video. Records travel in arrays of n fixed-size records, one
// call per request. No component of this device implements it; every
// operation of the base sets the last error 0x10030010 and answers false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Function {

class IOSDManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Function::OSDManager"; }

    struct OSDPicture {
        int32_t rect[4];
        char fullFileName[640];  // NUL-terminated, at most 127 bytes from a client
    };
    struct OSDPictureInfo {
        OSDPicture picture;
        uint32_t height;
        uint32_t width;
        int32_t channel[64];
        int32_t channelCount;  // valid entries of channel, 0..64
        uint8_t rest[504];
    };

    virtual bool getCaps(Json::Value& caps);
    virtual bool getCustomCaps(Json::Value& caps);
    virtual bool addPicture(const OSDPicture* pictures, uint32_t* ids, uint32_t* returnCodes, int n);
    virtual bool modifyPicture(const uint32_t* ids, const OSDPicture* pictures, uint32_t* returnCodes, int n);
    virtual bool deletePicture(const uint32_t* ids, uint32_t* returnCodes, int n);
    // count: in, the capacity of both arrays; out, the records filled.
    virtual bool getPicture(uint32_t* ids, OSDPictureInfo* infos, int& count);
    virtual bool bindPicture(const uint32_t* ids, const uint32_t* channels, uint32_t* returnCodes, int n);
    virtual bool unbindPicture(const uint32_t* ids, const uint32_t* channels, uint32_t* returnCodes, int n);
};

} // namespace Function
} // namespace Zolva
