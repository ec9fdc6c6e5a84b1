// CmdsSysUpdate: the upgrade of one DVRIP connection (command 0xC7, reply
// 0xBA): a start reserves the upgrade for the connection's login session and
// prepares the upgrader, data messages append the package, an end executes
// it; the upgrader's "Upgrade" events come back as progress and result.
//
// One login session in the process holds the upgrade at a time. It is freed
// by a failed append, an empty end, a silence longer than the timer, a
// result event, or the end of the holding connection (which cancels an
// upload that did not reach its end).
//
// One per connection, made on its first 0xC7 and deleted with it. Requests
// run on the DVRIP service thread, the time-out on a timer thread and the
// events on the event manager's; the process-wide upgrade state has a lock.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/core/CommandOperation.h"
#include "infra/infra3/Timer.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CmdsSysUpdate : public CCommandOperation {
public:
    explicit CmdsSysUpdate(conn* c);
    ~CmdsSysUpdate() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // The login session holding the upgrade, -1 for none.
    static int upgraderId();
    // The silences after which an upgrade is cancelled: after the start and
    // after each data message (5 s and 150 s unless a test sets others).
    static void setTimeouts(unsigned int afterStartMs, unsigned int afterDataMs);

private:
    void onStart();
    void onData(const uint8_t* data, uint32_t length);
    void onEnd();
    void onTimeout(unsigned int);
    void onUpgradeEvent(const std::string& code, int index, int action, const Json::Value* param,
                        const Json::Value* data);
    // Sends a reply header built by the caller.
    void sendReply(const uint8_t* header);

    Infra::CTimer m_timer;
    uint32_t m_received;
    int32_t m_sessionId;
    bool m_attached;
};

COperation* makeSysUpdate(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
