#include "rpcserver/helper/ServiceTable.h"

#include "rpcserver/helper/ServiceRegistry.h"

namespace Zolva {
namespace RPCServer {

void registerServices(const ServiceEntry* table, size_t count)
{
    CServiceRegistry* registry = CServiceRegistry::instance();
    for (size_t i = 0; i < count; ++i) {
        if (table[i].create != nullptr)
            registry->insert(table[i].group, table[i].name, ServiceCreator(table[i].create));
    }
}

} // namespace RPCServer
} // namespace Zolva
