// A running RPC server on a free loopback port over the local device of a
// temporary program directory, with test services in two groups, an
// in-process peer for calls without a socket, and a runner for the Python
// protocol client. Each test runs in a process of its own.
#pragma once

#include <atomic>
#include <deque>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace RPCFramework {

class CRPCServer;
class CRPCSession;

namespace Test {

extern const char* const kUser;
extern const char* const kPassword;

// What the test services report.
struct ServiceCounters {
    std::atomic<int> idleDeleted{0};
    std::atomic<int> slowEntered{0};
    std::atomic<int> slowDeleted{0};
    Infra::CSemaphore release{0};
};
ServiceCounters& counters();

// Group "idleGroup": "idleTest.ping" answers at once, "idleTest.throw"
// throws, "idleTest.sid" allocates two subscription ids, "idleTest.answer"
// returns "params"."ret" with "params"."result" (when given) as the reply's
// result and "params"."code" (when given) as the last error.
class CIdleService : public CRPCServiceBase {
public:
    CIdleService();
    ~CIdleService() override;
    int ping(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&);
    int fail(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&);
    int sid(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&);
    int answer(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&);
};

// Group "slowGroup": "slowTest.wait" notifies "client.slowStarted", then
// blocks until the test posts counters().release.
class CSlowService : public CRPCServiceBase {
public:
    CSlowService();
    ~CSlowService() override;
    int wait(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&);
};

template <class Service>
class TTestSupplier : public CServiceSupplier {
public:
    TTestSupplier(const char* group, const char* service) : m_group(group), m_service(service) {}
    int GetRouteMap(Json::Value& routeMap) override
    {
        routeMap["Service"] = m_group;
        routeMap["SubServices"][0] = m_service;
        return 0;
    }
    CRPCServiceBase* CreateService() override { return new Service; }

private:
    const char* m_group;
    const char* m_service;
};

// The client end of an in-process session.
class CInprocPeer : public NetFramework::CNetHandler {
public:
    CInprocPeer();
    ~CInprocPeer() override;
    // Sends a request, with "id" (a new one unless it has one) or without;
    // the id sent, 0 without one, -1 when the send failed.
    int send(const Json::Value& request, bool withId = true);
    // Sends a request and waits for the next reply; null on time-out.
    Json::Value call(const Json::Value& request);
    // Waits for the next reply; null on time-out.
    Json::Value next();
    bool waitClosed();
    // Releases the session and ends the peer.
    void finish();
    // Two-step login; true when it succeeded.
    bool login();

    int handle_message(int from_id, int msg, int attach) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

    Memory::TSharedPtr<CRPCSession> session;
    int sessionId = 0;

private:
    Infra::CMutex m_mutex;
    CRPCSession* m_raw = nullptr;
    std::deque<Json::Value> m_replies;
    Infra::CSemaphore m_arrived{0};
    std::atomic<bool> m_closed{false};
    Infra::CSemaphore m_closedSem{0};
    Infra::CSemaphore m_ended{0};
    int m_nextId = 1;
};

class RPCServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one case of the Python client, with `extra` on its command line;
    // its exit status (0 passed).
    int runPython(const std::string& caseName, std::string* output = nullptr, const std::string& extra = "");
    // Waits (polling) until pred() holds; false after 60 s.
    template <class Pred>
    static bool waitFor(Pred pred)
    {
        return TestSupport::waitFor(pred, std::chrono::seconds(60));
    }
    static void sleepMs(int ms);

    TestSupport::CTempDir m_tmp{"vl_rpc_"};
    const std::string m_dir = m_tmp.path();
    CRPCServer* m_server = nullptr;
    int m_port = 0;
};

} // namespace Test
} // namespace RPCFramework
} // namespace Zolva
