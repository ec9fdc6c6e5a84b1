// The simple-factory registry: one process-wide map from a name to a
// factory, through which the adaptation library creates its pacing handlers
// and encode adjusters by name. A factory enters its name when constructed
// (a name already taken is kept and the newcomer refused) and leaves when
// destroyed. Thread-safe.
#pragma once

#include <utility>

namespace Zolva {
namespace NetAutoAdaptor {

class ISimpleFactory {
public:
    ISimpleFactory() = default;
    virtual ~ISimpleFactory() = default;
    ISimpleFactory(const ISimpleFactory&) = delete;
    ISimpleFactory& operator=(const ISimpleFactory&) = delete;
};

namespace SimpleFactoryRegistry {
// False when the name is taken (by another factory) or either is null.
bool registerFactory(const char* name, ISimpleFactory* factory);
// Removes the entry only when it is this factory's.
void unregisterFactory(const char* name, ISimpleFactory* factory);
ISimpleFactory* find(const char* name);
}  // namespace SimpleFactoryRegistry

// A new T from the factory registered under `name`, which must be T's own
// CFactory; null otherwise.
template <class T, class... Args>
T* createObject(const char* name, Args&&... args)
{
    typename T::CFactory* factory = dynamic_cast<typename T::CFactory*>(SimpleFactoryRegistry::find(name));
    if (factory == nullptr)
        return nullptr;
    return factory->create(std::forward<Args>(args)...);
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
