// Function::IBandLimit ("Function::BandLimit"): shares the device's uplink
// between its media senders. A sender registers with its channel, stream
// type, usage and client address and is told the bandwidth it may use, at
// once and later through its callback. This device has no such component:
// the interface exists so that one may be supplied.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Function {

class IBandLimit : public Component::IUnknown {
public:
    // Usage values of a sender record.
    enum Usage : int32_t {
        usageLive = 0,
        usageRecordRead = 1,
        usageRecordReadCompressed = 2,
        usageTalk = 3,
    };

    // Who asks (four 32-bit values).
    struct SenderInfo {
        int32_t channel = 0;
        int32_t streamType = 0;
        int32_t usage = usageLive;
        // Client IPv4 address, network byte order.
        uint32_t address = 0;
    };

    // Called with each new bandwidth; also names the sender at stop.
    typedef Infra::TFunction1<void, int> Proc;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Function::BandLimit"; }

    // False when the sender is refused; `bandwidth` is its first share.
    virtual bool start(const SenderInfo& sender, Proc proc, int& bandwidth) = 0;
    virtual bool stop(Proc proc) = 0;
};

}  // namespace Function
}  // namespace Zolva
