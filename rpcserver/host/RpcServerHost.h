// CRpcServerHost: the program's holder of its one JSON-RPC server. start
// registers the eleven group suppliers and makes every service of the
// start-up table known to the service registry, then creates the server on
// all IPv4 addresses, port 5000, with its worker pool; stop closes the
// server.
//
// start and stop run on the start-up (GUI) thread under the host's mutex.
// The server object belongs to the network framework once closed.
#pragma once

#include <cstdint>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace RPCFramework {
class CRPCServer;
}

namespace RPCServer {

class CRpcServerHost {
public:
    static constexpr uint16_t kDefaultPort = 5000;

    static CRpcServerHost* instance();

    // Listens on 0.0.0.0:5000. False when the server cannot be created; a
    // running server is left as it is (true). A server stopped just before
    // is first waited for until the reactor has ended it.
    bool start();
    // The same on another address and port (0: a free port).
    bool start(const char* address, uint16_t port);
    // Closes the server; true.
    bool stop();
    bool isRunning();
    // The port the running server listens on, 0 when stopped.
    int listenPort();

    // The eleven RegisterSupplier calls (into the process's supplier table,
    // which the server to come takes over), then the start-up service table.
    // start calls it before the port opens.
    void registerSuppliers();

    CRpcServerHost(const CRpcServerHost&) = delete;
    CRpcServerHost& operator=(const CRpcServerHost&) = delete;

private:
    CRpcServerHost() = default;

    RPCFramework::CRPCServer* m_server = nullptr;
    Infra::CMutex m_mutex;
};

} // namespace RPCServer
} // namespace Zolva
