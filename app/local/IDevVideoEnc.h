// Media::IDevVideoEnc ("DevVideoEnc"): the encoder capabilities of a
// channel. This device answers its compression types; every other operation
// sets the last error 0x10030010 and answers false (the defaults), so no
// encoder format is ever changed through this interface.
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Media {

class IDevVideoEnc : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel, int group, int stream) = 0;
    };

    static const char* iid() { return "DevVideoEnc"; }

    virtual bool getChipId(int& id);
    // The bit-rate capacity of the encoder's chips.
    virtual bool getChipsLadenBitrate(unsigned int& bitrate);
    // The short name of the same operation.
    bool getCLB(unsigned int& bitrate) { return getChipsLadenBitrate(bitrate); }
    virtual bool getCompressionTypes(Json::Value& types);
    virtual bool getCoverCount(int& count);
    virtual bool getTitleCount(int& count);
    virtual bool getMaxSnapFps(float& fps);
    virtual bool getTemporaryFormat(Json::Value& format);
    virtual bool setTemporaryFormat(const Json::Value& format);
    virtual bool restorePresetFormat();
    virtual bool setIFrame();
    // Not implemented: sets 0x10030010 and answers an empty packet.
    virtual Memory::CPacket getSnapshot(int reserved);
    virtual bool getState(int& state);
    virtual bool getBitrate(int& bitrate);
    virtual bool isAlive();
    virtual bool getChipType(std::string& type);
    virtual bool getCaps(Json::Value& caps);
};

} // namespace Media
} // namespace Zolva
