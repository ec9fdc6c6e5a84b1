// Error codes of the component framework, left as the calling thread's last
// error by the lookups, the hand-over steps and the components themselves.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Component {

enum ComponentError : uint32_t {
    errorInterfaceNotFound = 0x10030000,
    errorClassNotFound = 0x10030001,
    errorClientNotFound = 0x10030002,
    errorClientNotExist = 0x10030003,
    errorNotLogin = 0x10030004,
    errorTryingLogin = 0x10030005,
    errorInvalidUserName = 0x10030006,
    errorInvalidPassword = 0x10030007,
    errorPeerBlocked = 0x10030008,
    errorPeerInBlacklist = 0x10030009,
    errorUserNameUsed = 0x1003000A,
    errorTooManyConnections = 0x1003000B,
    errorNoAuthority = 0x1003000C,
    errorCreateObjectFailed = 0x1003000D,
    errorGetInstanceFailed = 0x1003000E,
    errorLoginChallenge = 0x1003000F,
    // An interface operation the component does not implement.
    errorNotImplemented = 0x10030010,
    errorLoginFailed11 = 0x10030011,
    // The user is locked out from this address after too many failed logins.
    errorLoginLocked = errorLoginFailed11,
    errorInvalidUserOrPassword = 0x10030015,
    errorLoginFailed16 = 0x10030016,
};

// Registers the texts of the codes in the error message registry; only the
// first call in the process does anything. Called by every factory
// registration and by the start-up before any lookup.
void registerComponentErrors();

}  // namespace Component
}  // namespace Zolva
