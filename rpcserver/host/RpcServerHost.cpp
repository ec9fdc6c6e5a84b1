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
    NetFramework::CSockAddrIPv4 listenAddress(address, port);
    m_server = RPCFramework::CRPCServer::CreateDefaultSvr(listenAddress, nullptr);
    if (m_server == nullptr)
        return false;
    m_server->CreateThreadPool(kWorkerThreads);
    registerSuppliers();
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

void CRpcServerHost::registerSuppliers()
{
    Infra::CGuard guard(m_mutex);
    if (m_server == nullptr)
        return;
    size_t count = 0;
    const SupplierEntry* suppliers = startupSuppliers(count);
    for (size_t i = 0; i < count; ++i)
        m_server->RegisterSupplier(suppliers[i].key, suppliers[i].create());
    const ServiceEntry* services = startupServices(count);
    registerServices(services, count);
}

} // namespace RPCServer
} // namespace Zolva
