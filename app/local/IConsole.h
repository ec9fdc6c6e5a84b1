// Manager::IConsole ("Console"): the device's operator console, where
// modules register text commands. No component of this device implements
// it; callers look it up and take their failure path when it is missing.
// Every operation of the base reports "not implemented" (last error
// 0x10030010) and answers false.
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
    // A command's procedure: (argc, argv without the command name) -> result.
    typedef Infra::TFunction2<int, int, char**> CommandProc;
    typedef CommandProc Proc;
    // Receives each result of a command run through runCmd.
    typedef Infra::TFunction1<void, const Json::Value&> ResultProc;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Console"; }

    virtual bool registerCommand(CommandProc proc, const char* name, const char* help);
    virtual bool unregisterCommand(const char* name);
    virtual bool runCmd(const char* command);
    virtual bool attach(ResultProc proc);
    virtual bool detach(ResultProc proc);
};

} // namespace Manager
} // namespace Zolva
