// CNetWorkService: the DVRIP server of the process. Owns the thread
// "NetWorkService", on which the connection core polls and every command
// handler runs; keeps copies of the "DVRIP", "Network" and "Qos" tables and
// reacts to their changes; keeps the registry of live connections, the
// count of logged-in users ("MaxConnections") and the user-id map for
// kick-out; removes idle connections with its "ConnState" timer; loads the
// TLS acceptor; serves the outbound auto-register links.
//
// One object per process, made on first use and kept until the process
// ends. Public operations may be called from any thread; the registry is
// guarded by a recursive lock taken before any connection's own lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/IDVRIP.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/RecursiveMutex.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Infra {
class CTimer;
}
namespace NetFramework {
class CSockDgram;
class CSslAcceptor;
}  // namespace NetFramework

namespace DVRIP {

struct NetCoreContext;
struct NetCoreHandOver;

class CNetWorkService : public Infra::CThread {
public:
    // Default of "DVRIP"."TLSCertPath": the folder of "privkey.pem" and
    // "cacert.pem" (the server certificate).
    static constexpr const char* defaultTlsCertPath = "/usr/bin/ssl/";
    // Default of "DVRIP"."LoginKey", the key used when setNetConfig names none.
    static constexpr const char* defaultLoginKey = "mbvhxlzkda";
    // An in-band TLS handshake (with its offer) lasts at most this long.
    static constexpr int tlsHandshakeTimeoutMs = 5000;

    static CNetWorkService* instance();

    // Transmit library start-up: (threads, max buffer KB, slot ms, priority,
    // policy, reserved) -> negative on failure. Installed by the media layer.
    typedef int (*TransmitInitProc)(int, int, int, int, int, int);
    static void setTransmitInitProc(TransmitInitProc proc);
    // Called for every new client connection after the command dispatcher
    // is installed (the media layer adds its monitor filter).
    typedef void (*ConnectionFilterInstaller)(conn* c);
    static bool addConnectionFilterInstaller(ConnectionFilterInstaller installer);
    // Started with the service (alarm centre, log manager) and on its thread
    // before the first poll (auto-registration, event centre).
    typedef void (*ServiceHook)();
    static bool addStartHook(ServiceHook hook);
    static bool addLoopHook(ServiceHook hook);
    // Told when the registration link of an auto-register task closes.
    typedef void (*AutoRegClosedProc)(int index);
    static void setAutoRegClosedProc(AutoRegClosedProc proc);
    // Period of the idle rule's timer; 0 starts no timer (tests drive
    // onConnStateTimer themselves). Set before start.
    static void setConnStateTimerPeriod(unsigned int milliseconds);

    bool initNetTran(const NetTranConfig& config);
    bool setNetConfig(const NetConfig& config);
    bool getNetConfig(NetConfig& config);
    // Start and stop take turns, from any thread. A start while the service
    // runs (or starts) does nothing and answers false; a stop waits for a
    // stop in progress, and makes a start in progress undo itself (that
    // start answers false). When stop returns, the service thread has ended.
    // Two callers are never waited for, since they would wait for
    // themselves: the service thread, whose own stop lets it end on its way
    // out (the next start or stop joins it), and a start hook, whose stop
    // takes effect as its start returns.
    bool start();
    bool stop();
    bool isRunning() const { return m_bIsNetRunning; }
    // The port the listener opened (the chosen one for "TCPPort" 0); 0
    // before it is open.
    uint16_t listenPort();
    // Where another server that shares a port hands connections over to the
    // core that runs now (NetCoreAddPortReuseHandler); empty when none runs.
    // The holder keeps no core alive: once that core has ended, the point
    // refuses (and closes) what it is handed.
    std::weak_ptr<NetCoreHandOver> handOverPoint();

    static int NetCoreIoInit(conn* c);
    static void NetCoreIoFini(conn* c);
    int RegisterConn(conn* c);
    int UnRegisterConn(conn* c);
    size_t registeredCount();

    bool SetUserConnCount(bool increment);
    int UserConnCount();
    int getUserConnCount() { return UserConnCount(); }
    bool insertConnSeqUsrID(int userId, uint32_t sequence);
    bool deleteConnSeqUsrID(uint32_t sequence);
    bool getConnSeq(int userId, uint32_t& sequence);
    bool kickOutUserID(int userId);
    // The registered, logged-in connection with that sequence id, or null.
    conn* findLoginConnBySeq(uint32_t sequence);

    // Serves an outbound auto-register socket as a DVRIP connection. On
    // false the caller still owns the descriptor.
    bool registreAutoRegConn(int index, int link, int fd, const char* address, int unused = 0);
    bool closeAutoRegConn(int index);
    bool sendAutoRegConn(int index, int link, tagMsgHdr* chain);

    bool getQosConfig(Json::Value& qos);
    // "MaxConnections" of the "DVRIP" table: the logged-in users allowed,
    // and the live viewers one channel serves; `whenMissing` for a table
    // without it, -1 without a configuration.
    int maxConnections(int whenMissing = 0);
    static int defaultMaxConnections();
    bool supportSSL() const { return m_bSupportSSL; }
    NetFramework::CSslAcceptor* getSslAcceptor() const { return m_sslAcceptor; }
    void QueryDeviceLine();

    // The idle rule: every registered connection's activity mark goes
    // 1 -> 0 -> -1; the poll drops connections at -1.
    void onConnStateTimer(unsigned int param);

    // Observers of the configuration tables.
    void onConfigDVRIP(const Json::Value& table, int& options);
    void OnConfigNetwork(const Json::Value& table, int& options);
    void onConfigQos(const Json::Value& table, int& options);
    void validateDVRIP(const Json::Value& table, int& options);
    void onKickOutEvent(const std::string& code, int index, int action, const Json::Value* param,
                        const Json::Value* data);

protected:
    void threadProc() override;

private:
    CNetWorkService();
    ~CNetWorkService() override;

    // Where start and stop stand. A thread that finds another in the
    // middle of one waits for it, except the service thread and the thread
    // of that very start (a hook): they would wait for themselves.
    enum class RunState {
        stopped,
        starting,
        running,
        // The service thread asked for its own stop: it ends by itself, and
        // the next start or stop joins it.
        ending,
        stopping,
    };
    // Waits (m_runLock held in `lock`) until the state or the run changes.
    void awaitRunChange(std::unique_lock<std::mutex>& lock);
    // From `ending` or `running`: ends the thread and waits for it, the
    // state `stopping` meanwhile. m_runLock held in `lock`, left while it waits.
    void endThread(std::unique_lock<std::mutex>& lock);

    bool setDefaultCfg();
    bool initSslAcceptor();
    void initProcessIO();
    Json::Value dvripTable();

    Infra::CTimer* m_connTimer;
    std::vector<conn*> m_conns;
    Infra::CRecursiveMutex m_connLock;
    // Set by start and stop on the caller's thread, read by the service's.
    std::atomic<bool> m_bStop;
    std::atomic<bool> m_bIsNetRunning;
    // Guards the run state below; a leaf, held only to read or change it:
    // never across a hook, the thread's creation or its end, which may call
    // start or stop again.
    std::mutex m_runLock;
    std::condition_variable m_runChanged;
    RunState m_runState;
    // Counts starts: a stop that began before a start leaves that start alone.
    uint64_t m_run;
    // The thread in the middle of a start or a stop.
    std::thread::id m_runOwner;
    // A stop came while the start was under way: the start undoes itself.
    bool m_stopAsked;
    NetCoreContext* m_pNetCtx;
    NetFramework::CSockDgram* m_dgram;
    Infra::CMutex m_cfgLock;
    Json::Value m_ConfigDVRIP;
    Json::Value m_ConfigNetwork;
    Json::Value m_ConfigQos;
    std::string m_curIp;
    NetConfig m_netConfig;
    bool m_bSupportSSL;
    NetFramework::CSslAcceptor* m_sslAcceptor;
    NetCoreIoHandlers m_handlers;

    Infra::CMutex m_countLock;
    int m_userCount;
    Infra::CMutex m_userMapLock;
    std::vector<std::pair<int, uint32_t>> m_userSeq;
};

}  // namespace DVRIP
}  // namespace Zolva
