// NetAutoAdaptor::INAAVideoEnc ("NetAutoAdaptor::NAAVideoEnc"): the bridge
// through which an encode adjuster reads the encoder's allowed range and
// reads and changes its temporary format. No component of that name is
// registered here; the built-in CNAAVideoEncIntra serves instead. Every
// operation of the base reports "not implemented" (last error 0x10030010)
// and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "netautoadaptor/NAATypes.h"

namespace Zolva {
namespace NetAutoAdaptor {

class INAAVideoEnc : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel, int stream) = 0;
    };

    static const char* iid() { return "NetAutoAdaptor::NAAVideoEnc"; }

    virtual bool getTemporaryFormat(VideoFormat& format);
    virtual bool setTemporaryFormat(const VideoFormat& format);
    virtual bool restorePresetFormat();
    virtual bool getFormatRange(VideoFormat& min, VideoFormat& max);
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
