// Device::IDevVideoCapture ("DeviceVideoCapture"): the raw picture source of
// one video channel (a screen, a rectangle of a screen or a window). Every
// picture goes to the attached procedures as (width, height, planar
// YUV 4:2:0 picture) on the capture's own thread, which runs while at least
// one procedure is attached. Device::IPacketReceiver is the back channel a
// capture may ask whether its consumer is busy.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Device {

class IPacketReceiver
{
public:
    virtual ~IPacketReceiver() = default;
    virtual bool isBusy() = 0;
};

class IDevVideoCapture : public Component::IUnknown
{
public:
    // (picture width, picture height, picture).
    typedef Infra::TFunction3<void, int, int, Memory::CPacket&> Proc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The channel's capture, one per channel for the life of the process.
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DeviceVideoCapture"; }

    virtual bool start(Proc proc) = 0;
    virtual bool stop(Proc proc) = 0;
    // The channel's entry of the table "DevVideoIn".
    virtual bool setCaptureConfig(const Json::Value& entry) = 0;
    // Default: not implemented.
    virtual bool setPacketReceiver(IPacketReceiver* receiver);
};

} // namespace Device
} // namespace Zolva
