// Service::IService ("Service"): the component through which the start-up
// reaches the Qt interface: the main window, the single-instance marker and
// the already-running warning. Operations that this program does not
// implement set the last error 0x10030010 and answer false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Service {

class IService : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Service"; }

    virtual bool showMainWindow();
    virtual bool closeMainWindow();
    // Shows the warning of that kind ("SoftRun": the program already runs)
    // and answers whether the user confirmed it.
    virtual bool showWarning(const char* kind);
    // True when another process holds the program's marker; otherwise this
    // process takes it for its whole life.
    virtual bool isAnotherInstance();

    // Slots of the interface that this program leaves unimplemented.
    virtual bool reserved10();
    virtual bool reserved11();
    virtual bool reserved12();
    virtual bool reserved13();
    virtual bool reserved14();
    virtual bool reserved15();
    virtual bool reserved16();
    virtual bool reserved17();
    virtual bool reserved18();
    virtual bool reserved19();
    virtual bool reserved20();
    virtual bool reserved21();
    virtual bool reserved22();
    virtual bool reserved23();
    virtual bool reserved24();
    virtual bool reserved25();
    virtual bool reserved26();
    virtual bool reserved27();
    virtual bool reserved28();
    virtual bool reserved29();
    virtual bool reserved30();
    virtual bool reserved31();
    virtual bool reserved32();
    virtual bool reserved33();
};

} // namespace Service
} // namespace Zolva
