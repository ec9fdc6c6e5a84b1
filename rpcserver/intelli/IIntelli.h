// Intelli::IIntelli ("Intelli"): the device's video analysis as a whole.
// No component of this device implements it; the base sets the last error
// 0x10030010 and answers a failed count (-1).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Intelli {

class IIntelli : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Intelli"; }

    // The number of channels that do video analysis; negative on failure.
    virtual int getVideoAnalyseDeviceChannels();
};

// Intelli::IHeatMap ("Intelli::HeatMap"): the heat map of one channel (its
// factory is given the channel number). No component of this device
// implements it; the base sets the last error 0x10030010 and answers false.
class IHeatMap : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "Intelli::HeatMap"; }

    // The picture of the time span `info` names, in the component's own
    // byte format, written into `picture` (the reply's binary part, sent
    // also when this fails); `dataInfo` describes it.
    virtual bool getPicByTime(const Json::Value& info, unsigned int& width, unsigned int& height,
                              Json::Value& dataInfo, Memory::CPacket& picture);
};

} // namespace Intelli
} // namespace Zolva
