#include "dvrip/src/auth/SessionGate.h"

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"

namespace Zolva {
namespace DVRIP {

bool f6SessionAllowed(const conn* c, uint32_t session)
{
    if (c == nullptr || session == 0 || !LoggedInSeqRegistry::find(session))
        return false;
    if (c->loggedIn)
        return session == c->ulConnSequenceFlag;
    return NetCoreLoginFrom(c->ctx, session, c->peerIp);
}

}  // namespace DVRIP
}  // namespace Zolva
