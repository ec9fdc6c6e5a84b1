#include "app/shell/Startup.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <json/value.h>

#include <cstdio>
#include <cstdlib>

#include "app/capture/CaptureFactories.h"
#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/shell/DefaultConfig.h"
#include "app/shell/GuiService.h"
#include "app/shell/LiveStreamMakers.h"
#include "app/shell/SignalBridge.h"
#include "dvrip/src/CommandHandlers.h"
#include "dvrip/src/DVRIP.h"
#include "dvrip/src/DVRIPExtensions.h"
#include "dvrip/src/IDVRIP.h"
#include "dvrip/src/live/VideoMonitor.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "netframework/NetThread.h"
#include "platform/system/CrashReport.h"
#include "platform/system/DescriptorLimit.h"
#include "rpcserver/host/RpcServerHost.h"
#include "streampackage/PackageModule.h"

namespace Zolva {
namespace Service {

namespace {

using Component::TComPtr;

// The packet pool: 800 MiB in 4096-byte chunks. Linux reserves the pages
// only as packets use them.
constexpr uint32_t kPoolTotal = 838860800;
constexpr uint32_t kPoolChunk = 4096;
constexpr uint32_t kPoolAlign = 4096;
constexpr unsigned kReactorThreads = 4;

// The DVRIP server's settings: 16 transmit threads with 4 ms slots and 4096
// KB buffers; socket buffers asked as 4096 KB (the server caps them), the
// rest left to the server's own defaults.
void startDvrip(DVRIP::IDVRIP& dvrip)
{
    DVRIP::NetTranConfig tran;
    tran.threadNum = 16;
    tran.slot = 4;
    tran.maxBufLen = 4096;
    dvrip.initNetTran(tran);
    DVRIP::NetConfig net;
    net.sendBufKB = 4096;
    net.sendBufKB2 = 4096;
    net.keyLen = 0;
    net.mode = 0;
    net.maxBufBytes = 0;
    dvrip.setNetConfig(net);
    dvrip.start();
}

std::string currentDirectory()
{
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return ".";
    std::string dir(cwd);
    std::free(cwd);
    return dir;
}

template <class I>
TComPtr<I> local()
{
    return Component::getLocalInstance<I>();
}

// Ends the process at once: no static destructor, component release or Qt
// teardown runs after the servers are stopped.
[[noreturn]] void endProcess(int status)
{
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

void initProgramModules()
{
    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initStorageFactories();
    DVRIP::initDVRIPFactory();
    DVRIP::initCompactFactories();
    // The alarm centre, with the hooks that start it and the other DVRIP
    // companions together with the server.
    DVRIP::initDVRIPExtensions();
    DVRIP::initCommandHandlers();
    // The monitor filter on every connection and the transmit start-up.
    DVRIP::initVideoMonitor();
    // Dynamic sub-links: their binding, session ends and registrations.
    DVRIP::initDynamicLinks();
    Local::initLocalClientFactory();
    Local::initMediaRealStreamFactory();
    Local::initLocalMediaFactories();
    initGuiServiceFactory();
    Device::initSoftVideoEncoderFactory();
    Device::initDeviceVideoCaptureFactory();
    StreamParser::registerStreamParser();
    StreamPackage::registerPackageFactories();
    installLiveStreamMakers();
}

void runVellicor(int argc, char** argv)
{
    // From here on a fault ends the process with 128 + signal right after
    // its report, so that the launcher starts the program again.
    Platform::installCrashReport();
    Platform::setCrashExit(true);
    ::signal(SIGPIPE, SIG_IGN);
    // One descriptor per connection: at the usual soft limit of 1,024 a few
    // busy addresses would run the listeners out of them.
    Platform::raiseDescriptorLimit();

    initProgramModules();

    Json::Value params(Json::objectValue);
    params["FirstPath"] = currentDirectory();
    TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
    if (config)
        config->config(params);

    Infra::setPrintLevel(0);
    setDefaultConfig();

    const Memory::CPacketManager::PoolParameter pool = {kPoolTotal, kPoolChunk, kPoolAlign};
    Memory::CPacketManager::config(Memory::CPacketManager::policyPool, nullptr, &pool);
    Memory::CPacketManager::instance();

    QApplication* app = new QApplication(argc, argv);

    TComPtr<IService> service = local<IService>();
    if (service && service->isAnotherInstance()) {
        // The print level is 0 by now; whoever started this copy from a
        // terminal or a service manager still learns why it does nothing.
        std::fprintf(stderr, "Vellicor is already running: this copy shows its warning and ends\n");
        std::fflush(stderr);
        const bool confirmed = service->showWarning("SoftRun");
        service = TComPtr<IService>();
        delete app;
        config = TComPtr<Manager::IConfigManager>();
        // Ended here like the normal path: the service's factory still keeps
        // its window, which must not be destroyed by the exit handlers after
        // the application object is gone.
        endProcess(confirmed ? 1 : 0);
    }

    NetFramework::CNetThread::CreateThreadPool(kReactorThreads, false);
    // Without port 5000 the program runs on without JSON-RPC.
    RPCServer::CRpcServerHost::instance()->start();
    TComPtr<DVRIP::IDVRIP> dvrip = local<DVRIP::IDVRIP>();
    if (dvrip)
        startDvrip(*dvrip.get());

    CSignalBridge bridge([&service] {
        if (service)
            service->closeMainWindow();
        QCoreApplication::quit();
    });
    if (service)
        service->showMainWindow();
    app->exec();

    if (dvrip)
        dvrip->stop();
    RPCServer::CRpcServerHost::instance()->stop();
    endProcess(0);
}

} // namespace Service
} // namespace Zolva
