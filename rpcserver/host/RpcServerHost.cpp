#include "rpcserver/host/RpcServerHost.h"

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
// pool and the process-wide supplier table: suppliers registered (or a new
// server made) before that would be lost with them.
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
    // Every supplier and every service is in place before the port opens:
    // a client accepted at once finds them all, and a session's group
    // service, which takes its group's services from the registry once (at
    // the session's first call to the group), finds its group whole.
    registerSuppliers();
    NetFramework::CSockAddrIPv4 listenAddress(address, port);
    m_server = RPCFramework::CRPCServer::CreateDefaultSvr(listenAddress, nullptr);
    // Without a server the suppliers stay in the process's table, where
    // the next start finds them (a name registered again keeps its first).
    if (m_server == nullptr)
        return false;
    m_server->CreateThreadPool(kWorkerThreads);
    return true;
}

void CRpcServerHost::registerSuppliers()
{
    Infra::CGuard guard(m_mutex);
    size_t count = 0;
    const SupplierEntry* suppliers = startupSuppliers(count);
    for (size_t i = 0; i < count; ++i)
        RPCFramework::CRPCServer::RegisterSupplier(suppliers[i].key, suppliers[i].create());
    const ServiceEntry* services = startupServices(count);
    registerServices(services, count);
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
