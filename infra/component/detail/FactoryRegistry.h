// The factory registry's lookup side, for the factory lookup only.
#pragma once

namespace Zolva {
namespace Component {

class IFactoryUnknown;

namespace Detail {

// The registry's recursive lock; held by registrations and by the factory
// lookup while it searches and picks its result.
void lockFactoryRegistry();
void unlockFactoryRegistry();

enum class RegistryHit { noInterface, noClass, found };

// The caller holds the registry lock. `factory` may be null for a found
// entry whose factory was unregistered.
RegistryHit findRegisteredFactory(const char* iid, const char* className, IFactoryUnknown*& factory);

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
