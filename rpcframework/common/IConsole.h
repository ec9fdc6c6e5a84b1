// Manager::IConsole ("Console"): the device's text console. No component of
// this device implements it; the framework's "rpccmd" command and the
// console service look it up and take their error paths when it is absent.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class IConsole : public Component::IUnknown {
public:
    // A command handler: (argc, argv without the command name) -> result.
    typedef Infra::TFunction2<int, int, char**> CommandProc;
    // Receives each result of a command run through runCmd.
    typedef Infra::TFunction1<void, const Json::Value&> ResultProc;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Console"; }

    // True when the command is registered.
    virtual bool registerCommand(CommandProc proc, const char* name, const char* help) = 0;
    virtual bool runCmd(const char* command) = 0;
    virtual bool attach(ResultProc proc) = 0;
    virtual bool detach(ResultProc proc) = 0;
};

} // namespace Manager
} // namespace Zolva
