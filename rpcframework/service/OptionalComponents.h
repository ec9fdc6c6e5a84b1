// Component interfaces that the framework looks up but that no component of
// this device implements: the request authority checker, the parameter
// cipher of "system.multiSec" and the web application that could share its
// port. (The failed-login counter, which the device does implement, is
// declared in app/local/IUserLoginError.h.) Every lookup finds no factory and
// the caller takes the path it has for an absent component.
#pragma once

#include <string>

#include "app/local/IUserLoginError.h"
#include "infra/component/Factory.h"
#include "infra/component/ServerInfo.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

// Decides whether a logged-in session may run a request.
class IZolva3Authority : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "Zolva3Authority"; }

    virtual bool checkRequestAuthority(const Component::ServerInfo& info, const Json::Value& request) = 0;
    // Sets ret to 2 when the caller must authenticate again.
    virtual bool checkAuthenticationAgain(const Component::ServerInfo& info, const Json::Value& request,
                                          int& ret) = 0;
};

} // namespace Manager

namespace RPCServer {

// Decrypts and encrypts the content of "system.multiSec". The buffer is
// allocated by the caller with malloc; a cipher that needs a larger one
// replaces it with another malloc'ed buffer, which the caller frees.
class IRPCCipher : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "RPCServer::RPCCipher"; }

    virtual bool decrypt(const char* text, unsigned length, const std::string& salt, const std::string& cipher,
                         char** buffer, unsigned* size) = 0;
    virtual bool encrypt(const char* text, unsigned length, const std::string& salt, const std::string& cipher,
                         char** buffer, unsigned* size) = 0;
};

} // namespace RPCServer

namespace WebApp {

// A web server that could hand connections on its port to the RPC server.
class IWebApp : public Component::IUnknown {
public:
    // (OS socket handle, bytes already read, their length) -> 0 or -1.
    typedef Infra::TFunction3<int, int, const char*, int> PortReuseHandler;
    // (first bytes, their length) -> 0 when the bytes belong to the handler.
    typedef Infra::TFunction2<int, const char*, int> PortReuseFilter;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "WebApp"; }

    virtual bool registerPortReuse(PortReuseHandler handler, PortReuseFilter filter) = 0;
};

} // namespace WebApp
} // namespace Zolva
