// Manager::IUserLoginError ("Manager::UserLoginError"): the failed-login
// counter that the DVRIP and JSON-RPC logins ask for the attempts left and
// the lock time left of a refused login.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Manager {

// Counts failed logins and lock times per user and client address.
class IUserLoginError : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "Manager::UserLoginError"; }

    virtual bool getRemainLoginTimes(const char* userName, const char* clientType, const char* address,
                                     int& remaining) = 0;
    virtual bool getRemainLockSecond(const char* userName, const char* clientType, const char* address,
                                     int& seconds) = 0;
};

} // namespace Manager
} // namespace Zolva
