#include "rpcserver/host/RpcServerHost.h"

#include <vector>

#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/service/ServiceSupplier.h"
#include "rpcserver/host/StartupServices.h"

namespace Zolva {
namespace RPCServer {

namespace {

const int kWorkerThreads = 4;
// How long a start waits for a server closed just before to be gone.
const uint64_t kPreviousServerWaitMs = 30000;

// A closed server is deleted later by the reactor, and with it go its worker
// pool and the process-wide supplier table: a new server made before that
// would lose both.
bool waitForPreviousServer()
{
    const uint64_t start = Infra::CTime::getCurrentMilliSecond();
    while (RPCFramework::CRPCServer::instance() != nullptr) {
        if (Infra::CTime::getCurrentMilliSecond() - start > kPreviousServerWaitMs)
            return false;
        Infra::CThread::sleep(10);
    }
    return true;
}

} // namespace

CRpcServerHost* CRpcServerHost::instance()
{
    static CRpcServerHost* const host = new CRpcServerHost;
    return host;
}

bool CRpcServerHost::start()
{
    return start("0.0.0.0", kDefaultPort);
}

bool CRpcServerHost::start(const char* address, uint16_t port)
{
    Infra::CGuard guard(m_mutex);
    if (m_server != nullptr)
        return true;
    if (!waitForPreviousServer())
        return false;
    // Every service is in the registry before the port opens: a session's
    // group service takes its group's services from the registry once, at
    // the session's first call to the group, and keeps them for the
    // session's life. The suppliers' creation registers the groups' own
    // services.
    size_t count = 0;
    const SupplierEntry* entries = startupSuppliers(count);
    std::vector<RPCFramework::CServiceSupplier*> suppliers(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        suppliers[i] = entries[i].create();
    size_t serviceCount = 0;
    const ServiceEntry* services = startupServices(serviceCount);
    registerServices(services, serviceCount);

    NetFramework::CSockAddrIPv4 listenAddress(address, port);
    m_server = RPCFramework::CRPCServer::CreateDefaultSvr(listenAddress, nullptr);
    if (m_server == nullptr) {
        for (RPCFramework::CServiceSupplier* supplier : suppliers)
            delete supplier;
        return false;
    }
    m_server->CreateThreadPool(kWorkerThreads);
    for (size_t i = 0; i < count; ++i)
        m_server->RegisterSupplier(entries[i].key, suppliers[i]);
    return true;
}

bool CRpcServerHost::stop()
{
    Infra::CGuard guard(m_mutex);
    if (m_server != nullptr) {
        m_server->Close();
        m_server = nullptr;
    }
    return true;
}

bool CRpcServerHost::isRunning()
{
    Infra::CGuard guard(m_mutex);
    return m_server != nullptr;
}

int CRpcServerHost::listenPort()
{
    Infra::CGuard guard(m_mutex);
    return m_server != nullptr ? m_server->GetListenPort() : 0;
}

} // namespace RPCServer
} // namespace Zolva
