// Manager::CUserLoginError: the process's one failed-login counter, shared
// by the DVRIP and the JSON-RPC logins (both check passwords through the
// local client). Keyed by user name and client address: after
// "LoginAttempts" failures within "LoginAttemptWindow" seconds that user is
// refused from that address for "LoginLockSeconds" seconds, whatever the
// password; a correct login clears the count. The three limits are members
// of the configuration table "Service" (defaults 5, 1800 and 300; an
// attempt limit of 0 or less turns the lock-out off), read at every check.
//
// Any thread; one lock guards the table. The table holds at most
// maxEntries keys: when full, the oldest key that is not locked goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/local/IUserLoginError.h"
#include "infra/component/ProcessComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Manager {

struct LoginLockPolicy {
    int attempts = 5;
    int windowSeconds = 1800;
    int lockSeconds = 300;
};

class CUserLoginError : public Component::TProcessComponent<CUserLoginError, IUserLoginError> {
public:
    static constexpr size_t maxEntries = 10000;

    Infra::CVersion getVersion() override;

    // The client type is not part of the key: one guesser is one guesser,
    // whichever protocol it speaks.
    bool getRemainLoginTimes(const char* userName, const char* clientType, const char* address,
                             int& remaining) override;
    bool getRemainLockSecond(const char* userName, const char* clientType, const char* address,
                             int& seconds) override;

    // The login check's side. An empty address (an in-process caller with
    // no peer) is never counted nor locked.
    bool isLocked(const std::string& userName, const std::string& address);
    void loginFailed(const std::string& userName, const std::string& address);
    void loginSucceeded(const std::string& userName, const std::string& address);

    // The limits now in force ("Service", or the defaults).
    static LoginLockPolicy policy();
    // Monotonic milliseconds; tests replace the clock (null restores it).
    static void setClock(uint64_t (*now)());

private:
    friend class Component::TProcessComponent<CUserLoginError, IUserLoginError>;
    CUserLoginError() = default;
    ~CUserLoginError() override = default;

    typedef std::pair<std::string, std::string> Key;
    struct Entry {
        std::vector<uint64_t> failures; // times of the failures still in the window
        uint64_t lockedUntil = 0;
        uint64_t lastSeen = 0;
    };

    // Drops failures older than the window and an ended lock (lock held).
    static void expire(Entry& entry, const LoginLockPolicy& policy, uint64_t now);
    // Makes room for one more key; false when every key is locked.
    bool makeRoom(const LoginLockPolicy& policy, uint64_t now);

    Infra::CMutex m_lock;
    std::map<Key, Entry> m_entries;
};

} // namespace Manager
} // namespace Zolva
