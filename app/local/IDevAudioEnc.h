// Media::IDevAudioEnc ("DevAudioEnc"): the audio encoder of a channel (the
// device's microphone), created with (channel, source). No component of
// this device implements it, so every lookup comes back empty and callers
// take their failure path. Only the operations that callers here use are
// declared; each sets the last error 0x10030010 and answers false by
// default.
#pragma once

#include <string>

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

namespace Media {

class IDevAudioEnc : public Component::IUnknown
{
public:
    // Receives each encoded packet: (a value of the encoder, packet).
    typedef Infra::TFunction2<void, int, Memory::CPacket&> Proc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel, int source) = 0;
    };

    static const char* iid() { return "DevAudioEnc"; }

    virtual bool start(Proc proc);
    virtual bool stop(Proc proc);
    // format: "Depth", "Frequency", "Pack", "Compression" and, for AMR,
    // "Mode".
    virtual bool setFormat(const Json::Value& format);
    // caps: an array of the formats the encoder can produce, each with
    // "Compression" (name), "Depth" (bits) and "Frequency" (Hz).
    virtual bool getFormatCaps(Json::Value& caps);
    // The JSON-RPC service's operations; the values are the component's.
    virtual bool getTypes(Json::Value& types);
    virtual bool getTemporaryFormat(Json::Value& format);
    virtual bool setTemporaryFormat(const Json::Value& format);
    virtual bool restorePresetFormat();
    virtual bool getState();
    virtual bool getStreamUri(std::string& uri);
    virtual bool getCaps(Json::Value& caps);
};

} // namespace Media
} // namespace Zolva
