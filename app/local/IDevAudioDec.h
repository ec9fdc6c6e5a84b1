// Media::IDevAudioDec ("DevAudioDec"): an audio decoder that plays to the
// device's speaker; every lookup makes a new one, created with (channel,
// source). No component of this device implements it, so every lookup
// comes back empty and callers take their failure path. Only the
// operations that callers here use are declared; each sets the last error
// 0x10030010 and answers false by default.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Media {

class IDevAudioDec : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel, int source) = 0;
    };

    static const char* iid() { return "DevAudioDec"; }

    virtual bool start();
    virtual bool stop();
    // Plays encoded audio; speed 1.0 is the normal pace.
    virtual bool play(const uint8_t* data, int32_t length, float speed);
};

} // namespace Media
} // namespace Zolva
