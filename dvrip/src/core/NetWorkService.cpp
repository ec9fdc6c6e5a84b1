#include "dvrip/src/core/NetWorkService.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "app/local/IConfigManager.h"
#include "app/local/IEventManager.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/Assert.h"
#include "infra/infra3/File.h"
#include "infra/infra3/Timer.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockDgram.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"

namespace Zolva {
namespace DVRIP {

namespace {

using Manager::IConfigManager;

constexpr size_t kMaxHooks = 8;

// Set on the thread that runs the service loop: it never waits for a start
// or a stop, which would wait for it.
thread_local bool t_onServiceThread = false;

struct ServiceHooks {
    Infra::CMutex lock;
    CNetWorkService::TransmitInitProc transmitInit = nullptr;
    CNetWorkService::ConnectionFilterInstaller installers[kMaxHooks] = {};
    CNetWorkService::ServiceHook startHooks[kMaxHooks] = {};
    CNetWorkService::ServiceHook loopHooks[kMaxHooks] = {};
    CNetWorkService::AutoRegClosedProc autoRegClosed = nullptr;
    unsigned int connStatePeriod = 60000;
};

ServiceHooks& hooks()
{
    static ServiceHooks h;
    return h;
}

template <class T, size_t N>
bool addHook(T (&table)[N], T hook)
{
    ServiceHooks& h = hooks();
    Infra::CGuard guard(h.lock);
    for (T& t : table) {
        if (t == hook)
            return true;
    }
    for (T& t : table) {
        if (t == nullptr) {
            t = hook;
            return true;
        }
    }
    return false;
}

template <class T, size_t N>
void copyHooks(T (&table)[N], T (&out)[N])
{
    ServiceHooks& h = hooks();
    Infra::CGuard guard(h.lock);
    std::copy(std::begin(table), std::end(table), std::begin(out));
}

Component::TComPtr<IConfigManager> configManager()
{
    return Component::getLocalInstance<IConfigManager>();
}

Component::TComPtr<Manager::IEventManager> eventManager()
{
    return Component::getLocalInstance<Manager::IEventManager>();
}

Json::Value defaultDVRIPTable()
{
    Json::Value t(Json::objectValue);
    t["TCPPort"] = 37777;
    t["SSLPort"] = 37776;
    t["MonMode"] = "TCP";
    t["MaxConnections"] = 128;
    t["LoginTimeout"] = static_cast<int>(kDefaultLoginTimeoutSec);
    t["UDPPort"] = 37778;
    t["MCASTAddress"] = "239.255.42.42";
    t["MCASTPort"] = 36666;
    t["StreamPolicy"] = "None";
    t["RegisterServer"]["Enable"] = false;
    Json::Value server(Json::objectValue);
    server["Address"] = "0.0.0.0";
    server["Port"] = 7000;
    t["RegisterServer"]["Servers"][0] = server;
    return t;
}

std::string interfaceAddress(const Json::Value& network)
{
    std::string name = Utils::jsonGetString(network, "DefaultInterface");
    return Utils::jsonGetString(Utils::jsonMember(network, name), "IPAddress");
}

// "LoginTimeout" in seconds: a number that is no integer (or none) keeps
// the default, 0 or less turns the check off.
void applyLoginTimeout(const Json::Value& table)
{
    const Json::Value& value = Utils::jsonMember(table, "LoginTimeout");
    int seconds = static_cast<int>(kDefaultLoginTimeoutSec);
    if (value.isIntegral() && !value.isBool())
        seconds = Utils::jsonToInt(value);
    setNetCoreLoginTimeout(seconds > 0 ? static_cast<uint32_t>(seconds) : 0);
}

bool canRead(const std::string& path)
{
    Infra::CFile file;
    if (!file.open(path.c_str(), Infra::CFile::openRead)) {
        DVRIP_WARN("[%s] open failed!!! %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    file.close();
    return true;
}

}  // namespace

CNetWorkService* CNetWorkService::instance()
{
    // Kept until the process ends: the thread, the timer and the
    // configuration observers refer to it.
    static CNetWorkService* service = new CNetWorkService;
    return service;
}

void CNetWorkService::setTransmitInitProc(TransmitInitProc proc)
{
    ServiceHooks& h = hooks();
    Infra::CGuard guard(h.lock);
    h.transmitInit = proc;
}

bool CNetWorkService::addConnectionFilterInstaller(ConnectionFilterInstaller installer)
{
    return addHook(hooks().installers, installer);
}

bool CNetWorkService::addStartHook(ServiceHook hook)
{
    return addHook(hooks().startHooks, hook);
}

bool CNetWorkService::addLoopHook(ServiceHook hook)
{
    return addHook(hooks().loopHooks, hook);
}

void CNetWorkService::setAutoRegClosedProc(AutoRegClosedProc proc)
{
    ServiceHooks& h = hooks();
    Infra::CGuard guard(h.lock);
    h.autoRegClosed = proc;
}

void CNetWorkService::setConnStateTimerPeriod(unsigned int milliseconds)
{
    ServiceHooks& h = hooks();
    Infra::CGuard guard(h.lock);
    h.connStatePeriod = milliseconds;
}

CNetWorkService::CNetWorkService()
    : Infra::CThread("NetWorkService", 64, 0, 0),
      m_connTimer(new Infra::CTimer("ConnState")),
      m_bStop(false),
      m_bIsNetRunning(false),
      m_runState(RunState::stopped),
      m_run(0),
      m_stopAsked(false),
      m_pNetCtx(nullptr),
      m_dgram(new NetFramework::CSockDgram),
      m_bSupportSSL(false),
      m_sslAcceptor(nullptr),
      m_userCount(0)
{
    m_netConfig = NetConfig();
    m_netConfig.sendBufKB = 128;
    m_netConfig.sendBufKB2 = 128;
    // Until setNetConfig: the budget it would choose for 0.
    m_netConfig.maxBufBytes = 2097152;
    if (!setDefaultCfg())
        DVRIP_ERROR("%s:%d,setDefaultCfg is failed!\n", __FILE__, __LINE__);
    m_bSupportSSL = initSslAcceptor();
    setNetCoreSslAcceptor(m_bSupportSSL ? m_sslAcceptor : nullptr);
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box)
        DVRIP_WARN("%s:%d Failed to get magic box component!\n", __FILE__, __LINE__);
}

CNetWorkService::~CNetWorkService()
{
    stop();
    m_connTimer->stopAndWait();
    delete m_connTimer;
    setNetCoreSslAcceptor(nullptr);
    delete m_sslAcceptor;
    delete m_dgram;
}

bool CNetWorkService::setDefaultCfg()
{
    Component::TComPtr<IConfigManager> config = configManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Component::TComPtr<Manager::IEventManager> events = eventManager();
    if (!events) {
        DVRIP_ERROR("%s::%s:%d Failed to get event manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Json::Value defaults;
    config->getDefault("DVRIP", defaults);
    if (defaults.isNull())
        defaults = defaultDVRIPTable();
    config->setDefault("DVRIP", defaults);
    Json::Value live;
    config->getConfig("DVRIP", live);
    {
        Infra::CGuard guard(m_cfgLock);
        // Without a stored table the service runs on the defaults rather
        // than on port 0.
        m_ConfigDVRIP = live.isObject() ? live : defaults;
        applyLoginTimeout(m_ConfigDVRIP);
        DVRIP_DEBUG("setDefaultCfg m_ConfigDVRIP = %s\n", Utils::jsonWriteCompact(m_ConfigDVRIP).c_str());
    }
    config->attachProcEx("DVRIP", IConfigManager::Proc(&CNetWorkService::validateDVRIP, this));
    config->attachProc("DVRIP", IConfigManager::Proc(&CNetWorkService::onConfigDVRIP, this));

    Json::Value network;
    config->getConfig("Network", network);
    {
        Infra::CGuard guard(m_cfgLock);
        m_ConfigNetwork = network;
        m_curIp = interfaceAddress(network);
    }
    config->attachProc("Network", IConfigManager::Proc(&CNetWorkService::OnConfigNetwork, this));

    events->attach("KickOut", Manager::IEventManager::EventProc(&CNetWorkService::onKickOutEvent, this));

    Json::Value reader(Json::objectValue);
    reader["DefaultBitrateLevel"] = "High";
    config->setDefault("MediaFileReaderGlobal", reader);
    Json::Value alarm(Json::objectValue);
    alarm["Enable"] = false;
    alarm["Address"] = "10.1.0.2";
    alarm["Port"] = 8888;
    alarm["Password"] = "";
    alarm["Protocol"] = "ZOLVA";
    alarm["ReportTime"] = "02:00:00";
    alarm["ReportWeekDay"] = 2;
    Json::Value service;
    config->getConfig("Service", service);
    alarm["UserName"] = Utils::jsonGetString(service, "UserName", "admin");
    config->setDefault("AlarmServer", alarm);

    Json::Value backup;
    config->getDefault("BackupCompact", backup);
    if (backup.isNull()) {
        backup = Json::Value(Json::objectValue);
        backup["Format"] = "dav";
        backup["Password"] = "";
        config->setDefault("BackupCompact", backup);
    }
    Json::Value qos;
    config->getDefault("Qos", qos);
    if (qos.isNull()) {
        qos = Json::Value(Json::objectValue);
        qos["LiveVideo"] = 0;
        qos["Commands"] = 0;
        config->setDefault("Qos", qos);
    }
    Json::Value liveQos;
    config->getConfig("Qos", liveQos);
    {
        Infra::CGuard guard(m_cfgLock);
        m_ConfigQos = liveQos;
    }
    config->attachProc("Qos", IConfigManager::Proc(&CNetWorkService::onConfigQos, this));
    DVRIP_DEBUG("NetWorkService setDefaultCfg End\n");
    return true;
}

Json::Value CNetWorkService::dvripTable()
{
    Infra::CGuard guard(m_cfgLock);
    return m_ConfigDVRIP;
}

bool CNetWorkService::initSslAcceptor()
{
    std::string dir = Utils::jsonGetString(dvripTable(), "TLSCertPath", defaultTlsCertPath);
    if (dir.empty())
        dir = defaultTlsCertPath;
    if (dir.back() != '/')
        dir += '/';
    if (!canRead(dir + "privkey.pem") || !canRead(dir + "cacert.pem"))
        return false;
    auto* acceptor = new NetFramework::CSslAcceptor;
    int32_t timeout = tlsHandshakeTimeoutMs;
    if (acceptor->SetPemPath(dir.c_str()) < 0) {
        DVRIP_ERROR("ssl_acceptor SetPemPath failed!!!\n");
    } else if (acceptor->SetOption(NetFramework::Module_Session, 1, nullptr) < 0) {
        DVRIP_ERROR("ssl_acceptor SetOption Module_Session failed!!!\n");
    } else if (acceptor->SetOption(NetFramework::Module_Timeout, 1, &timeout) < 0) {
        DVRIP_ERROR("ssl_acceptor SetOption Module_Timeout failed!!!\n");
    } else {
        m_sslAcceptor = acceptor;
        return true;
    }
    delete acceptor;
    return false;
}

bool CNetWorkService::initNetTran(const NetTranConfig& config)
{
    TransmitInitProc init;
    {
        ServiceHooks& h = hooks();
        Infra::CGuard guard(h.lock);
        init = h.transmitInit;
    }
    if (init != nullptr) {
        int threads = std::min<int>(config.threadNum, 16);
        int slot = std::min<int>(config.slot, 100);
        int r = init(threads, static_cast<int>(config.maxBufLen), slot, 64, 0, 0);
        ZOLVA_ASSERT_MSG(r >= 0, "NetTransmit::CSession:: initTransmit(threadNum, maxBufLen, slot) >= 0");
    }
    return true;
}

bool CNetWorkService::setNetConfig(const NetConfig& config)
{
    NetConfig stored = config;
    stored.sendBufKB = std::min<uint16_t>(config.sendBufKB, 2048);
    stored.sendBufKB2 = std::min<uint16_t>(config.sendBufKB2, 2048);
    if (config.keyLen == 0 || config.keyLen > 16) {
        std::string key = Utils::jsonGetString(dvripTable(), "LoginKey", defaultLoginKey);
        if (key.empty() || key.size() > 16)
            key = defaultLoginKey;
        std::memset(stored.key, 0, sizeof stored.key);
        std::memcpy(stored.key, key.data(), key.size());
        stored.keyLen = static_cast<uint8_t>(key.size());
    }
    if (config.mode == 1 || config.mode == 2)
        setProtocolVersion(5);
    if (stored.maxBufBytes == 0)
        stored.maxBufBytes = 2097152;
    {
        Infra::CGuard guard(m_cfgLock);
        m_netConfig = stored;
    }
    NetCoreSettings settings;
    settings.sendBufKB = stored.sendBufKB;
    settings.maxBufBytes = stored.maxBufBytes;
    setNetCoreSettings(settings);
    return true;
}

bool CNetWorkService::getNetConfig(NetConfig& config)
{
    Infra::CGuard guard(m_cfgLock);
    config = m_netConfig;
    return true;
}

bool CNetWorkService::start()
{
    DVRIP_INFO("NetWorkService Run =======>>>>>>>>>>>>>>>>>\n");
    // The service thread cannot make a thread in its own place: its run
    // lasts (or ends with it).
    if (t_onServiceThread) {
        DVRIP_ERROR("%s:%d m_bIsNetRunning == false\n", __FILE__, __LINE__);
        return false;
    }
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_runLock);
    while (m_runState != RunState::stopped) {
        if (m_runState == RunState::running || (m_runState == RunState::starting && m_runOwner == self)) {
            lock.unlock();
            DVRIP_ERROR("%s:%d m_bIsNetRunning == false\n", __FILE__, __LINE__);
            return false;
        }
        if (m_runState == RunState::ending)
            endThread(lock);
        else
            awaitRunChange(lock);
    }
    m_runState = RunState::starting;
    m_runOwner = self;
    ++m_run;
    m_stopAsked = false;
    m_bStop = false;
    lock.unlock();

    ServiceHook starts[kMaxHooks];
    copyHooks(hooks().startHooks, starts);
    for (ServiceHook h : starts) {
        if (h)
            h();
    }
    lock.lock();
    const bool stoppedEarly = m_stopAsked;
    lock.unlock();
    // A stop from now on finds the thread, or m_bStop ends it at once.
    if (!stoppedEarly && !createThread()) {
        lock.lock();
        m_runState = RunState::stopped;
        m_runOwner = std::thread::id();
        m_runChanged.notify_all();
        lock.unlock();
        ZOLVA_ASSERT_MSG(false, "createThread()");
        return false;
    }
    if (!stoppedEarly) {
        unsigned int period;
        {
            ServiceHooks& h = hooks();
            Infra::CGuard guard(h.lock);
            period = h.connStatePeriod;
        }
        if (period > 0)
            m_connTimer->start(Infra::CTimer::Proc(&CNetWorkService::onConnStateTimer, this), 0, period);
        QueryDeviceLine();
    }
    lock.lock();
    if (m_stopAsked) {
        if (stoppedEarly) {
            m_runState = RunState::stopped;
            m_runOwner = std::thread::id();
            m_runChanged.notify_all();
        } else {
            endThread(lock);
        }
        lock.unlock();
        DVRIP_WARN("%s:%d NetWorkService stopped while it started\n", __FILE__, __LINE__);
        return false;
    }
    m_runState = RunState::running;
    m_runOwner = std::thread::id();
    m_bIsNetRunning = true;
    m_runChanged.notify_all();
    lock.unlock();
    DVRIP_INFO("%s:%d,NetWorkService Run Over!\n", __FILE__, __LINE__);
    return true;
}

bool CNetWorkService::stop()
{
    DVRIP_INFO("NetWorkService Stop=======>>>>>>>>>>>>>>>>>\n");
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_runLock);
    // A start that comes after this stop began is left alone.
    const uint64_t run = m_run;
    while (m_run == run && m_runState != RunState::stopped) {
        switch (m_runState) {
        case RunState::running:
            if (t_onServiceThread) {
                // Its own stop: the thread ends when its cycle returns, and
                // whoever starts or stops next joins it.
                m_runState = RunState::ending;
                m_bStop = true;
                m_bIsNetRunning = false;
                m_runChanged.notify_all();
                return true;
            }
            endThread(lock);
            return true;
        case RunState::starting:
            m_stopAsked = true;
            m_bStop = true;
            if (t_onServiceThread || m_runOwner == self)
                return true;  // the start undoes itself when this returns
            awaitRunChange(lock);
            break;
        case RunState::ending:
            if (t_onServiceThread)
                return true;
            endThread(lock);
            return true;
        case RunState::stopping:
            if (t_onServiceThread)
                return true;  // the stopper waits for this thread
            awaitRunChange(lock);
            break;
        case RunState::stopped:
            break;
        }
    }
    return true;
}

void CNetWorkService::awaitRunChange(std::unique_lock<std::mutex>& lock)
{
    const RunState state = m_runState;
    const uint64_t run = m_run;
    m_runChanged.wait(lock, [&] { return m_runState != state || m_run != run; });
}

void CNetWorkService::endThread(std::unique_lock<std::mutex>& lock)
{
    m_runState = RunState::stopping;
    m_runOwner = std::this_thread::get_id();
    m_bStop = true;
    m_runChanged.notify_all();
    lock.unlock();
    destroyThread();
    lock.lock();
    m_runState = RunState::stopped;
    m_runOwner = std::thread::id();
    m_bIsNetRunning = false;
    m_runChanged.notify_all();
}

void CNetWorkService::initProcessIO()
{
    Json::Value table = dvripTable();
    m_handlers = NetCoreIoHandlers();
    m_handlers.onInit = &CNetWorkService::NetCoreIoInit;
    m_handlers.onFini = &CNetWorkService::NetCoreIoFini;
    m_handlers.onRead = &NetCoreIoProcess;
    m_handlers.tcpPort = Utils::jsonGetUInt(table, "TCPPort") & 0xFFFF;
    m_handlers.udpPort = Utils::jsonGetUInt(table, "UDPPort") & 0xFFFF;
    DVRIP_DEBUG("initProcessIO = %s\n", Utils::jsonWriteCompact(table).c_str());
}

void CNetWorkService::threadProc()
{
    t_onServiceThread = true;
    initProcessIO();
    NetCoreContext* ctx = NetCoreInit();
    if (ctx == nullptr)
        return;
    // The port may be taken for a while; stop() ends the retries.
    if (NetCoreAddHandler(ctx, m_handlers, m_dgram, [] { return !CNetWorkService::instance()->m_bStop; }) != 0) {
        NetCoreFini(ctx);
        return;
    }
    {
        Infra::CRecursiveGuard guard(m_connLock);
        m_pNetCtx = ctx;
    }
    DVRIP_DEBUG("getComponentInstance Zolva::WebApp::IWebApp failed !!! \n");
    ServiceHook loops[kMaxHooks];
    copyHooks(hooks().loopHooks, loops);
    for (ServiceHook h : loops) {
        if (h)
            h();
    }
    while (looping() && !m_bStop) {
        setTimeout(60000);
        NetCorePoll(ctx, 500);
    }
    setTimeout(0);
    DVRIP_INFO("CNetWorkService::svc End\n");
    {
        Infra::CRecursiveGuard guard(m_connLock);
        m_pNetCtx = nullptr;
    }
    NetCoreFini(ctx);
}

uint16_t CNetWorkService::listenPort()
{
    Infra::CRecursiveGuard guard(m_connLock);
    return NetCoreListenPort(m_pNetCtx);
}

std::weak_ptr<NetCoreHandOver> CNetWorkService::handOverPoint()
{
    // The service thread clears m_pNetCtx under this lock before the core
    // ends: the core is alive while it is held.
    Infra::CRecursiveGuard guard(m_connLock);
    return NetCoreHandOverPoint(m_pNetCtx);
}

int CNetWorkService::NetCoreIoInit(conn* c)
{
    SesionInfo_t* session = new (std::nothrow) SesionInfo_t;
    CUserHelper* user = session ? new (std::nothrow) CUserHelper : nullptr;
    if (user == nullptr) {
        DVRIP_ERROR("MemErr CNetWorkService::%s %d malloc failed\n", __func__, __LINE__);
        delete session;
        return -1;
    }
    session->user = user;
    c->context = session;
    RegisterCompatFilter(c);
    ConnectionFilterInstaller installers[kMaxHooks];
    copyHooks(hooks().installers, installers);
    for (ConnectionFilterInstaller install : installers) {
        if (install)
            install(c);
    }
    instance()->RegisterConn(c);
    return 0;
}

void CNetWorkService::NetCoreIoFini(conn* c)
{
    DvrNetUnRegisterAllFilters(c);
    CNetWorkService* self = instance();
    // The user-id entry is the login connection's: a sub-link that carries
    // its login's sequence id until it is bound (and fails before that),
    // or an auto-register link with its mark, leaves it to the login. Only
    // a login made on this connection marks it logged in and gives it that
    // login's sequence id, whatever kind it became before or after.
    if (c->loggedIn == 1 && c->ulConnSequenceFlag != 0)
        self->deleteConnSeqUsrID(c->ulConnSequenceFlag);
    self->UnRegisterConn(c);
    SesionInfo_t* session = static_cast<SesionInfo_t*>(c->context);
    if (session != nullptr && session->user != nullptr) {
        if (c->loggedIn == 1)
            session->user->logout();
        delete session->user;
        session->user = nullptr;
    }
    c->loggedIn = 0;
    if (c->autoRegSub == 0 && c->autoRegId != -1 && std::memcmp(c->autoRegMark, "ZVIP", 4) == 0) {
        AutoRegClosedProc closed;
        {
            ServiceHooks& h = hooks();
            Infra::CGuard guard(h.lock);
            closed = h.autoRegClosed;
        }
        if (closed)
            closed(c->autoRegId);
    }
    delete session;
    c->context = nullptr;
}

int CNetWorkService::RegisterConn(conn* c)
{
    Infra::CRecursiveGuard guard(m_connLock);
    m_conns.push_back(c);
    return 0;
}

int CNetWorkService::UnRegisterConn(conn* c)
{
    Infra::CRecursiveGuard guard(m_connLock);
    auto it = std::find(m_conns.begin(), m_conns.end(), c);
    if (it == m_conns.end())
        return -1;
    if (c->loggedIn == 1 && !SetUserConnCount(false))
        DVRIP_ERROR("%s:%d user count below zero\n", __FILE__, __LINE__);
    m_conns.erase(it);
    return 0;
}

size_t CNetWorkService::registeredCount()
{
    Infra::CRecursiveGuard guard(m_connLock);
    return m_conns.size();
}

int CNetWorkService::maxConnections(int whenMissing)
{
    Component::TComPtr<IConfigManager> config = configManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return -1;
    }
    Json::Value table;
    config->getConfig("DVRIP", table);
    if (!table.isObject())
        table = dvripTable();
    return Utils::jsonGetInt(table, "MaxConnections", whenMissing);
}

int CNetWorkService::defaultMaxConnections()
{
    return Utils::jsonGetInt(defaultDVRIPTable(), "MaxConnections");
}

bool CNetWorkService::SetUserConnCount(bool increment)
{
    int maxConnections = 0;
    if (increment) {
        maxConnections = this->maxConnections();
        if (maxConnections < 0)
            return false;
    }
    Infra::CGuard guard(m_countLock);
    int count = m_userCount + (increment ? 1 : -1);
    if (increment && count > maxConnections) {
        DVRIP_WARN("CNetWorkService::SetUserConnCount error [tmpCount = %d,iMaxConn = %d]!\n", count,
                   maxConnections);
        return false;
    }
    if (count < 0)
        return false;
    m_userCount = count;
    return true;
}

int CNetWorkService::UserConnCount()
{
    Infra::CGuard guard(m_countLock);
    return m_userCount;
}

bool CNetWorkService::insertConnSeqUsrID(int userId, uint32_t sequence)
{
    Infra::CGuard guard(m_userMapLock);
    for (const auto& e : m_userSeq) {
        if (e.first == userId) {
            DVRIP_WARN("%s::%s:%d userID exists!\n", __FILE__, __func__, __LINE__);
            return false;
        }
    }
    DVRIP_DEBUG("%s::%s:%d userID(%d), ulConnSequenceFlag(%u)\n", __FILE__, __func__, __LINE__, userId, sequence);
    m_userSeq.emplace_back(userId, sequence);
    return true;
}

bool CNetWorkService::deleteConnSeqUsrID(uint32_t sequence)
{
    Infra::CGuard guard(m_userMapLock);
    DVRIP_DEBUG("%s::%s:%d ulConnSequenceFlag(%u)\n", __FILE__, __func__, __LINE__, sequence);
    for (auto it = m_userSeq.begin(); it != m_userSeq.end(); ++it) {
        if (it->second == sequence) {
            m_userSeq.erase(it);
            break;
        }
    }
    return true;
}

bool CNetWorkService::getConnSeq(int userId, uint32_t& sequence)
{
    Infra::CGuard guard(m_userMapLock);
    for (const auto& e : m_userSeq) {
        if (e.first == userId) {
            sequence = e.second;
            return true;
        }
    }
    DVRIP_DEBUG("%s::%s:%d Failed to find userID(%d) in vector!\n", __FILE__, __func__, __LINE__, userId);
    return false;
}

conn* CNetWorkService::findLoginConnBySeq(uint32_t sequence)
{
    Infra::CRecursiveGuard guard(m_connLock);
    for (conn* c : m_conns) {
        if (c->loggedIn == 1 && c->ulConnSequenceFlag == sequence && c->kind == connKindMain)
            return c;
    }
    return nullptr;
}

bool CNetWorkService::kickOutUserID(int userId)
{
    uint32_t sequence = 0;
    if (!getConnSeq(userId, sequence))
        return false;
    Infra::CRecursiveGuard guard(m_connLock);
    conn* c = findLoginConnBySeq(sequence);
    if (c == nullptr) {
        DVRIP_WARN("%s::%s:%d Failed to find conn!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    connRequestClose(c);
    return true;
}

bool CNetWorkService::registreAutoRegConn(int index, int link, int fd, const char* address, int)
{
    conn* c = NetCoreNewConn();
    if (c == nullptr) {
        DVRIP_ERROR("%s:%d, registreAutoRegConn calloc c is failed!\n", __FILE__, __LINE__);
        return false;
    }
    c->autoRegId = index;
    c->autoRegSub = static_cast<uint32_t>(link);
    auto* stream = new NetFramework::CSockStream;
    stream->Attach(fd);
    c->sock = stream;
    c->ulConnSequenceFlag = kSeqAutoRegister;
    c->onRead = &NetCoreIoProcess;
    c->onFini = &CNetWorkService::NetCoreIoFini;
    c->activity.store(1);
    std::memcpy(c->autoRegMark, "ZVIP", 4);
    std::snprintf(c->peerIp, sizeof c->peerIp, "%s", address ? address : "");
    c->dgram = m_dgram;
    c->logoutMark = 0;
    c->startSec = nowSeconds();
    Infra::CRecursiveGuard guard(m_connLock);
    if (m_pNetCtx == nullptr || NetCoreIoInit(c) != 0) {
        c->sock->Detach();  // the caller keeps its descriptor
        delete c->sock;
        c->sock = nullptr;
        if (c->context)
            NetCoreIoFini(c);
        NetCoreFreeConn(c);
        return false;
    }
    add_conn_to_ctx(m_pNetCtx, c);
    return true;
}

bool CNetWorkService::closeAutoRegConn(int index)
{
    Infra::CRecursiveGuard guard(m_connLock);
    bool found = false;
    for (conn* c : m_conns) {
        if (c->autoRegId == -1 || std::memcmp(c->autoRegMark, "ZVIP", 4) != 0)
            continue;
        if (index == -1 || c->autoRegId == index) {
            connRequestClose(c);
            found = true;
            if (index != -1)
                break;
        }
    }
    return found;
}

bool CNetWorkService::sendAutoRegConn(int index, int link, tagMsgHdr* chain)
{
    Infra::CRecursiveGuard guard(m_connLock);
    for (conn* c : m_conns) {
        if (c->autoRegId == index && c->loggedIn == 0 && c->autoRegSub == static_cast<uint32_t>(link) &&
            std::memcmp(c->autoRegMark, "ZVIP", 4) == 0)
            return DvrNetSendChain(c, chain) == 0;
    }
    return false;
}

bool CNetWorkService::getQosConfig(Json::Value& qos)
{
    Infra::CGuard guard(m_cfgLock);
    qos = m_ConfigQos;
    return true;
}

void CNetWorkService::onConnStateTimer(unsigned int)
{
    Infra::CRecursiveGuard guard(m_connLock);
    for (conn* c : m_conns) {
        int32_t a = c->activity.load();
        if (a == 1)
            c->activity.compare_exchange_strong(a, 0);
        else if (a == 0 && c->activity.compare_exchange_strong(a, -1))
            NetCoreNotice(c);
    }
}

void CNetWorkService::validateDVRIP(const Json::Value& table, int& options)
{
    auto isInt = [&](const char* key) { return Utils::jsonMember(table, key).isInt(); };
    bool valid = table.isObject() && isInt("TCPPort") && isInt("UDPPort") && isInt("MaxConnections");
    if (valid) {
        int tcp = table["TCPPort"].asInt();
        int udp = table["UDPPort"].asInt();
        valid = tcp >= 1 && tcp <= 65535 && udp >= 1 && udp <= 65535 && tcp != udp &&
                table["MaxConnections"].asInt() >= 0;
        // The device's own ports are reserved too: each may keep its own.
        if (valid && ((tcp != 37777 && isReservedPort(tcp)) || (udp != 37778 && isReservedPort(udp))))
            valid = false;
    }
    if (!valid)
        options |= 0x20;
}

void CNetWorkService::onConfigDVRIP(const Json::Value& table, int& options)
{
    Infra::CGuard guard(m_cfgLock);
    bool portChanged = Utils::jsonGetInt(table, "TCPPort") != Utils::jsonGetInt(m_ConfigDVRIP, "TCPPort") ||
                       Utils::jsonGetInt(table, "UDPPort") != Utils::jsonGetInt(m_ConfigDVRIP, "UDPPort");
    m_ConfigDVRIP = table;
    applyLoginTimeout(table);
    if (portChanged) {
        DVRIP_INFO("TCPPort chang , need restart \n");
        options |= 2;
    }
}

void CNetWorkService::OnConfigNetwork(const Json::Value& table, int&)
{
    std::string address = interfaceAddress(table);
    {
        Infra::CGuard guard(m_cfgLock);
        m_ConfigNetwork = table;
        if (address.empty() || address == m_curIp)
            return;
        DVRIP_INFO("CNetWorkService::OnConfigNetwork(IP was Changed,Old Ip[%s],New Ip[%s],  kick off all users! )\n",
                   m_curIp.c_str(), address.c_str());
        m_curIp = address;
    }
    Infra::CRecursiveGuard guard(m_connLock);
    for (conn* c : m_conns) {
        if (c->clientType != 7)
            connRequestClose(c);
    }
}

void CNetWorkService::onConfigQos(const Json::Value& table, int&)
{
    Infra::CGuard guard(m_cfgLock);
    m_ConfigQos = table;
}

void CNetWorkService::onKickOutEvent(const std::string& code, int index, int action, const Json::Value*,
                                     const Json::Value*)
{
    if (code == "KickOut" && action == 4)
        kickOutUserID(index);
}

void CNetWorkService::QueryDeviceLine()
{
    Component::TComPtr<IConfigManager> config = configManager();
    if (!config) {
        DVRIP_WARN("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    Component::TComPtr<Manager::IEventManager> events = eventManager();
    if (!events) {
        DVRIP_WARN("%s::%s:%d Failed to get config event manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    Json::Value table;
    if (!config->getConfig("EmergencyRecordForPull", table) || !table.isObject()) {
        DVRIP_DEBUG("%s::%s:%d Failed to get EmergencyRecordForPull config!\n", __FILE__, __func__, __LINE__);
        return;
    }
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    for (const std::string& id : table.getMemberNames()) {
        const Json::Value& enable = Utils::jsonMember(Utils::jsonMember(table, id), "Enable");
        if (!Utils::jsonToBool(enable))
            continue;
        bool online = false;
        {
            Infra::CRecursiveGuard guard(m_connLock);
            for (conn* c : m_conns) {
                SesionInfo_t* session = static_cast<SesionInfo_t*>(c->context);
                if (c->loggedIn == 1 && session && session->user && session->user->hasUser() && id == c->clientId) {
                    online = true;
                    break;
                }
            }
        }
        if (online) {
            DVRIP_INFO("The device ClientID %s is online!\n", id.c_str());
            continue;
        }
        DVRIP_INFO("The device ClientID %s is down!\n", id.c_str());
        Json::Value data;
        data["ExternalHandler"][0]["Device"] = id;
        data["RecordEnable"] = enable;
        Json::Value channels(Json::arrayValue);
        for (int i = 0; i < n; ++i)
            channels.append(i);
        data["RecordChannels"] = channels;
        events->notify("EmergencyRecordPull", 0, Manager::IEventManager::actionStart, nullptr, &data);
    }
}

}  // namespace DVRIP
}  // namespace Zolva
