#include "fuzz/support/FuzzDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/local/LoginDigest.h"
#include "dvrip/src/CommandHandlers.h"
#include "dvrip/src/DVRIP.h"
#include "dvrip/src/DVRIPExtensions.h"
#include "dvrip/src/IDVRIP.h"
#include "dvrip/src/core/NetWorkService.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "rpcserver/host/RpcServerHost.h"

namespace VlFuzz {

namespace {

using namespace Zolva;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz device: %s\n", what);
    std::abort();
}

void writeText(const std::string& path, const std::string& text)
{
    if (!writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        fail("cannot write the scratch folder");
}

} // namespace

const DevicePorts& startDevice()
{
    static DevicePorts* ports = nullptr;
    if (ports != nullptr)
        return *ports;
    const std::string& dir = scratchDir();
    writeText(dir + "/ProductDefinition.ini", "[InputChannel]\r\nMaxLocalChannel=2\r\nMaxNetworkChannel=0\r\n");
    Json::Value tables(Json::objectValue);
    tables["DVRIP"]["TCPPort"] = 0;
    tables["DVRIP"]["UDPPort"] = 0;
    tables["DVRIP"]["MaxConnections"] = 64;
    // A certificate makes the device offer TLS: a login asking for it goes
    // on into the in-band handshake, with whatever the input sends after.
    const std::string makeCertificate = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                        "-days 2 -subj /CN=localhost -keyout '" + dir + "/privkey.pem' -out '" + dir +
                                        "/cacert.pem' >/dev/null 2>&1";
    if (std::system(makeCertificate.c_str()) == 0)
        tables["DVRIP"]["TLSCertPath"] = dir;
    else
        std::fprintf(stderr, "fuzz device: no certificate (openssl failed), TLS is not offered\n");
    tables["Service"]["Name"] = "admin";
    // The table keeps the password in its stored (scrambled) form.
    tables["Service"]["Password"] = Manager::scramblePassword("admin");
    // The lock-out stays on, but short: a locked "admin" would shut the
    // fuzzer out of everything behind the login.
    tables["Service"]["LoginLockSeconds"] = 1;
    writeText(dir + "/config1", Utils::jsonWriteStyled(tables));
    if (::chdir(dir.c_str()) != 0)
        fail("cannot enter the scratch folder");
    // The upgrader writes its package below "Upgrade".
    if (::mkdir("Upgrade", 0700) != 0)
        fail("cannot make the upgrade folder");

    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initStorageFactories();
    DVRIP::initDVRIPFactory();
    DVRIP::initCompactFactories();
    DVRIP::initDVRIPExtensions();
    DVRIP::initCommandHandlers();
    Local::initLocalClientFactory();
    Local::initLocalMediaFactories();

    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    Json::Value params(Json::objectValue);
    params["FirstPath"] = dir;
    if (!config || !config->config(params))
        fail("no configuration");
    Infra::setPrintLevel(0);

    NetFramework::CNetThread::CreateThreadPool(4, false);
    RPCServer::CRpcServerHost* rpc = RPCServer::CRpcServerHost::instance();
    if (!rpc->start("127.0.0.1", 0))
        fail("the JSON-RPC server did not start");
    // The DVRIP login mirrors itself on this server.
    Json::Value rpcTable(Json::objectValue);
    rpcTable["Port"] = rpc->listenPort();
    int options = Manager::IConfigManager::localCaller;
    config->setConfig("_RPCServer_", rpcTable, options, Manager::IConfigManager::defaultFlags);

    Component::TComPtr<DVRIP::IDVRIP> dvrip = Component::getLocalInstance<DVRIP::IDVRIP>();
    if (!dvrip)
        fail("no DVRIP server");
    DVRIP::NetTranConfig tran;
    tran.threadNum = 2;
    tran.slot = 4;
    tran.maxBufLen = 1024;
    dvrip->initNetTran(tran);
    DVRIP::NetConfig net;
    dvrip->setNetConfig(net);
    if (!dvrip->start())
        fail("the DVRIP server did not start");
    DVRIP::CNetWorkService* service = DVRIP::CNetWorkService::instance();
    for (int i = 0; i < 1000 && service->listenPort() == 0; ++i)
        ::usleep(10000);
    ports = new DevicePorts;
    ports->dvrip = service->listenPort();
    ports->rpc = static_cast<uint16_t>(rpc->listenPort());
    if (ports->dvrip == 0 || ports->rpc == 0)
        fail("no listening port");
    return *ports;
}

} // namespace VlFuzz
