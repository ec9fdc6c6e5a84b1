#include "rpcframework/server/tests/RPCServerFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Thread.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/RPCSession.h"

namespace Zolva {
namespace RPCFramework {
namespace Test {

const char* const kUser = "admin";
const char* const kPassword = "pa55word";

ServiceCounters& counters()
{
    static ServiceCounters* c = new ServiceCounters;
    return *c;
}

CIdleService::CIdleService()
{
    AddMethod("idleTest.ping", &CIdleService::ping);
    AddMethod("idleTest.throw", &CIdleService::fail);
    AddMethod("idleTest.sid", &CIdleService::sid);
    AddMethod("idleTest.answer", &CIdleService::answer);
}

CIdleService::~CIdleService()
{
    ++counters().idleDeleted;
}

int CIdleService::ping(const Json::Value& request, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
{
    response["result"] = true;
    response["params"]["echo"] = request["params"];
    return CALL_REPLY;
}

int CIdleService::fail(const Json::Value&, const Memory::CPacket&, Json::Value&, Memory::CPacket&)
{
    throw std::runtime_error("service failure");
}

int CIdleService::sid(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
{
    response["result"] = true;
    response["params"]["SID"] = AllocSID();
    response["params"]["SID2"] = AllocSID();
    return CALL_REPLY;
}

int CIdleService::answer(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                         Memory::CPacket&)
{
    const Json::Value& params = request["params"];
    if (params.isMember("result"))
        response["result"] = params["result"];
    if (params.isMember("code"))
        Infra::setLastError(Utils::jsonToUInt(params["code"]));
    return Utils::jsonToInt(params["ret"]);
}

CSlowService::CSlowService()
{
    AddMethod("slowTest.wait", &CSlowService::wait);
}

CSlowService::~CSlowService()
{
    ++counters().slowDeleted;
}

int CSlowService::wait(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
{
    Json::Value started;
    started["method"] = "client.slowStarted";
    started["params"] = Json::Value(Json::objectValue);
    Notify(started, nullptr, 1);
    ++counters().slowEntered;
    counters().release.pend();
    response["result"] = true;
    return CALL_REPLY;
}

CInprocPeer::CInprocPeer() = default;
CInprocPeer::~CInprocPeer() = default;

int CInprocPeer::handle_message(int, int msg, int)
{
    if (msg == MSG_RPCPROXY_MESSAGE_ARRIVE) {
        CRPCSession* session = nullptr;
        {
            Infra::CGuard guard(m_mutex);
            session = m_raw;
        }
        MessageNodePtr node;
        if (session != nullptr && session->GetResponse(node)) {
            Infra::CGuard guard(m_mutex);
            m_replies.push_back(node->message);
            m_arrived.post();
        }
    } else if (msg == MSG_RPCPROXY_CLOSED) {
        m_closed = true;
        m_closedSem.post();
    }
    return 0;
}

int CInprocPeer::handle_close(NetFramework::CNetHandler*)
{
    m_ended.post();
    return 0;
}

Json::Value CInprocPeer::next()
{
    if (m_arrived.pend(60000) != 0)
        return Json::Value();
    Infra::CGuard guard(m_mutex);
    Json::Value reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

int CInprocPeer::send(const Json::Value& request, bool withId)
{
    {
        Infra::CGuard guard(m_mutex);
        if (m_raw == nullptr)
            m_raw = session.get();
    }
    Json::Value r = request;
    if (!withId)
        r.removeMember("id");
    else if (!r.isMember("id"))
        r["id"] = m_nextId++;
    if (!r.isMember("session"))
        r["session"] = sessionId;
    MessageNodePtr node(new MessageNode);
    node->message = r;
    if (!CRPCServer::sendMessage(session, node))
        return -1;
    return withId ? Utils::jsonGetInt(r, "id") : 0;
}

Json::Value CInprocPeer::call(const Json::Value& request)
{
    if (send(request) < 0)
        return Json::Value();
    return next();
}

bool CInprocPeer::waitClosed()
{
    return m_closed || m_closedSem.pend(60000) == 0;
}

bool CInprocPeer::login()
{
    Json::Value first;
    first["method"] = "global.login";
    first["params"]["clientType"] = "Test";
    first["params"]["userName"] = kUser;
    first["params"]["password"] = "";
    Json::Value challenge = call(first);
    if (challenge.isNull())
        return false;
    sessionId = Utils::jsonGetInt(challenge, "session");
    const std::string random = Utils::jsonPathString(challenge, "params.random");
    Json::Value second;
    second["method"] = "global.login";
    second["params"]["clientType"] = "Test";
    second["params"]["userName"] = kUser;
    second["params"]["password"] = Manager::computeLoginDigest(kUser, random, kPassword);
    second["params"]["passwordType"] = "Default";
    Json::Value reply = call(second);
    return Utils::jsonGetBool(reply, "result");
}

void CInprocPeer::finish()
{
    // The peer stops taking replies before the session may go.
    Close();
    m_ended.pend(60000);
    {
        Infra::CGuard guard(m_mutex);
        m_raw = nullptr;
    }
    session.reset();
}

void RPCServerFixture::sleepMs(int ms)
{
    Infra::CThread::sleep(ms);
}

void RPCServerFixture::SetUp()
{
    ASSERT_FALSE(m_dir.empty());
    ASSERT_EQ(::chdir(m_dir.c_str()), 0);

    Json::Value tables;
    tables["Service"]["Name"] = kUser;
    tables["Service"]["Password"] = Manager::scramblePassword(kPassword);
    std::ofstream(m_dir + "/config1") << Utils::jsonWriteCompact(tables);

    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initLocalClientFactory();
    ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir));

    ASSERT_EQ(NetFramework::CNetThread::CreateThreadPool(2, false), 0);
    m_server = CRPCServer::CreateSvr(NetFramework::CSockAddrIPv4("127.0.0.1", 0), 4, nullptr);
    ASSERT_NE(m_server, nullptr);
    m_port = m_server->GetListenPort();
    ASSERT_GT(m_port, 0);
    m_server->RegisterSupplier("idleGroup", new TTestSupplier<CIdleService>("idleGroup", "idleTest"));
    m_server->RegisterSupplier("slowGroup", new TTestSupplier<CSlowService>("slowGroup", "slowTest"));
}

void RPCServerFixture::TearDown()
{
    if (m_server != nullptr) {
        m_server->Close();
        EXPECT_TRUE(waitFor([] { return CRPCServer::instance() == nullptr; }));
    }
}

int RPCServerFixture::runPython(const std::string& caseName, std::string* output, const std::string& extra)
{
    const std::string cmd = std::string("python3 ") + VL_SOURCE_DIR + "/rpcframework/tests/rpc_client.py --port " +
                            std::to_string(m_port) + " --case " + caseName + " --user " + kUser + " --password " +
                            kPassword + " " + extra + " 2>&1";
    int rc = -1;
    const std::string text = TestSupport::runCommand(cmd, &rc);
    if (output != nullptr)
        *output = text;
    std::printf("%s", text.c_str());
    return rc;
}

} // namespace Test
} // namespace RPCFramework
} // namespace Zolva
