// IFactoryUnknown: base of every component factory, and the process-wide
// factory registry (interface id -> class name -> factory).
//
// A factory registers itself under its interface's id and the class name
// its clsid returns; the last registration wins. Entries are never erased:
// unregistering stores null. Factories are built by each module's explicit
// initialiser function, never by static registrars.
#pragma once

namespace Zolva {
namespace Component {

class IFactoryUnknown {
public:
    virtual ~IFactoryUnknown() {}
    // Class name the factory serves; a text of static storage.
    virtual const char* clsid() = 0;

    // Both always return true. registerFactory also makes sure the
    // component error texts are registered.
    bool registerFactory(const char* iid);
    bool unregisterFactory(const char* iid);
};

}  // namespace Component
}  // namespace Zolva
