// StreamApp::IStreamApp ("StreamApp"): the stream application's frame
// statistics. No component of this device implements it; callers look it
// up and take their failure path when it is missing. Only the operations
// that callers here use are declared.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace StreamApp {

class IStreamApp : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "StreamApp"; }

    // The console's frame-statistics switch: its words; false on failure.
    virtual bool SetFrameStatParm(int argc, char** argv) = 0;
};

} // namespace StreamApp
} // namespace Zolva
