// Device::IDevVideoEncoder ("DeviceEncoder", client type "SoftVideoEncoder"):
// the H.264 encoder of one video channel. Pictures are put in with
// putFrame; the encoder's own thread, running while at least one procedure
// is attached, encodes the latest picture once per frame period and hands
// every encoded buffer (raw H.264, Annex B) to the procedures.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Device {

class IDevVideoEncoder : public Component::IUnknown
{
public:
    // (encoded buffer).
    typedef Infra::TFunction1<void, Memory::CPacket&> Proc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The channel's encoder, one per channel for the life of the process.
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DeviceEncoder"; }

    virtual bool start(Proc proc) = 0;
    virtual bool stop(Proc proc) = 0;
    virtual bool hasFreeSlot() = 0;
    virtual bool setFrameRate(int fps) = 0;
    // `picture`: planar YUV 4:2:0 of width × height (luma, then Cb, then Cr).
    // Shared, not copied: the caller does not write it afterwards.
    virtual bool putFrame(int width, int height, Memory::CPacket& picture) = 0;
};

} // namespace Device
} // namespace Zolva
