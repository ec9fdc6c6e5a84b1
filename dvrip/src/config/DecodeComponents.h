// The decoder components that the decoder items of the 0xF4 protocol ask:
// Display::IDecodeManager ("Display::DecodeManager"), which reports the
// decoding channels, and Display::IVideoGroup ("Display::VideoGroup"),
// which drives the decode tour of a group of video windows. No component of
// this device implements them, so every lookup comes back empty and the
// items answer their failure. Only the operations the items call are
// declared; each sets the last error 0x10030010 and answers false by
// default.
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Display {

class IDecodeManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Display::DecodeManager"; }

    // An array with one object per decoding channel: "Netflow", "Frame",
    // "Bitrate" (numbers), "Resolution" and "State" ("Play", "Monitor",
    // "Idle", "Tour") texts.
    virtual bool getVideoInfo(Json::Value& info);
};

class IVideoGroup : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Display::VideoGroup"; }

    // action: 0 start, 1 pause, 2 resume, 3 stop the tour of the group.
    virtual bool controlTour(const std::string& group, int action);
};

}  // namespace Display
}  // namespace Zolva
