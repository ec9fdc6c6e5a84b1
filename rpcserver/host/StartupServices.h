// The start-up registrations of the JSON-RPC server: the group suppliers
// under their supplier names, and the services of the registry, both in
// registration order. A later service is added by giving its row a creator.
#pragma once

#include <cstddef>

#include "rpcserver/helper/ServiceTable.h"

namespace Zolva {
namespace RPCFramework {
class CServiceSupplier;
}

namespace RPCServer {

struct SupplierEntry {
    const char* key;  // the name in the server's supplier map
    RPCFramework::CServiceSupplier* (*create)();
};

const SupplierEntry* startupSuppliers(size_t& count);
// Every service the host registers, present in this program or not (a row
// without creator is skipped).
const ServiceEntry* startupServices(size_t& count);

} // namespace RPCServer
} // namespace Zolva
