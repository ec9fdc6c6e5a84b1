// CBandLimitManager: the one door through which the DVRIP media senders
// register their transmit sessions with the bandwidth-limit component
// (Function::IBandLimit). Without such a component every call fails, is
// logged, and the sessions keep their default bandwidth: callers ignore
// the results. Stateless; any thread.
#pragma once

#include "dvrip/src/live/IBandLimit.h"

namespace Zolva {
namespace NetTransmit {
class CSession;
}

namespace DVRIP {

class CBandLimitManager {
public:
    static CBandLimitManager* instance();

    // Registers the sender; on success the session gets the first share.
    bool start(NetTransmit::CSession* session, const Function::IBandLimit::SenderInfo& sender,
               Function::IBandLimit::Proc proc);
    bool stop(Function::IBandLimit::Proc proc);

private:
    CBandLimitManager() = default;
};

}  // namespace DVRIP
}  // namespace Zolva
