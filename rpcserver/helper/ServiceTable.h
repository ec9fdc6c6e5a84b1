// Registration tables: (group, service name, creator) rows that start-up
// code hands to the service registry in row order. A row whose service is
// not in this program has no creator and is skipped, so its name never
// appears in a route map.
#pragma once

#include <cstddef>

namespace Zolva {
namespace RPCFramework {
class CRPCServiceBase;
}

namespace RPCServer {

typedef RPCFramework::CRPCServiceBase* (*ServiceCreateFn)();

struct ServiceEntry {
    const char* group;
    const char* name;
    ServiceCreateFn create;
};

void registerServices(const ServiceEntry* table, size_t count);

template <size_t N>
void registerServices(const ServiceEntry (&table)[N])
{
    registerServices(table, N);
}

} // namespace RPCServer
} // namespace Zolva
