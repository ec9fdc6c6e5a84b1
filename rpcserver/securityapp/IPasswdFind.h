// SecurityApp::IPasswdFind ("SecurityApp::PasswdFind"): the contact text and
// mode the device keeps for recovering a user's password. No component of
// this device implements it; every operation of the base answers "not
// implemented" (0x10030010).
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace SecurityApp {

class IPasswdFind : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "SecurityApp::PasswdFind"; }

    virtual bool setContact(const char* contact, int mode);
    virtual bool getContact(std::string& contact, int& mode);
};

} // namespace SecurityApp
} // namespace Zolva
