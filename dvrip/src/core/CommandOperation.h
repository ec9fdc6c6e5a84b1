// CCommandOperation: base of the command handlers that take each message
// as one whole command: a message shorter than a header ends the
// operation; past the authority check the command step runs
// OnOpStOnCommand(). Gives its handlers the request's extension and a
// fresh reply header.
#pragma once

#include "dvrip/src/core/Operation.h"

namespace Zolva {
namespace DVRIP {

class CCommandOperation : public COperation {
public:
    int Do(ProcMsg* msg) override;
    int OnOpStEndDataSafe() override;
    virtual int OnOpStOnCommand() = 0;

    // The request's extension, its length bounded by the bytes received.
    const uint8_t* extension(uint32_t& length) const;
    // Zeroes the reply header and sets its command and version byte.
    void resetReplyHead(uint8_t code);
    // The rights checker's answer for the request as received (no channel).
    bool requestAllowed() const;
    // Logs a refused request with the session's user name.
    void logRefused();
    // The rights step of a handler whose refusal is one reply header: true,
    // with the state allowed, when the request may run; otherwise the
    // refusal is logged, the request ends and m_sendHead is a fresh reply
    // `replyCode` for the caller to fill and send.
    bool allowedOrRefused(uint8_t replyCode);
};

}  // namespace DVRIP
}  // namespace Zolva
