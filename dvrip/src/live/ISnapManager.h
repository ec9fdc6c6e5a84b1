// Snapshot::ISnapManager ("SnapManager"): the device's snapshot manager. No
// component of this device implements it; callers look it up and take their
// failure path when it is missing. Only the operations that callers here use
// are declared.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Snapshot {

class ISnapManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "SnapManager"; }

    // Takes a test picture of a channel (0-based); `kind` 1 is the device
    // test's. True when the picture was taken.
    virtual bool testSnap(int channel, int kind) = 0;
};

} // namespace Snapshot
} // namespace Zolva
