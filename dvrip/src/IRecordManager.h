// Record::IRecordManager ("RecordManager"): the device's recording
// schedule and state. No component of this device implements it (nothing
// records here); callers look it up and take their failure path when it is
// missing. Only the operation that callers here use is declared; it sets
// the last error 0x10030010 and answers false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Record {

class IRecordManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "RecordManager"; }

    // Whether the channel (counted from 0) records now.
    virtual bool isRecording(int channel);
};

}  // namespace Record
}  // namespace Zolva
