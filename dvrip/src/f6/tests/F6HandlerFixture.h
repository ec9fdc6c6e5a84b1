// A 0xF6 handler's surroundings for the handler tests: the program's
// JSON-RPC server in process with a snapshot-manager service of the test's
// own (subscriptions named by proc) and the "test" service (named by SID), a logged-in main connection whose login's companion JSON-RPC client
// waits in the adaptor manager, the dynamic links installed in the core,
// and the building of requests and the reading of replies.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/f6/F6AdaptorManager.h"
#include "dvrip/src/f6/F6AdaptorServer.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/f6/tests/F6TestService.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "netframework/SockAddrIPv4.h"
#include "nettransmit/Transmit.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace Zolva {
namespace DVRIP {
namespace F6Fixture {

using Memory::CPacket;
using RPCFramework::CALL_REPLY;

class SnapService : public RPCFramework::CRPCServiceBase {
public:
    int Init(const Json::Value&) override
    {
        AddMethod("snapManager.attachFileProc", &SnapService::attach);
        AddMethod("snapManager.detachFileProc", &SnapService::done);
        AddMethod("snapManager.fire", &SnapService::fire);
        AddMethod("snapManager.attachRefused", &SnapService::refuse);
        return 0;
    }
    int attach(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        return CALL_REPLY;
    }
    int refuse(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = false;
        return CALL_REPLY;
    }
    int done(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        return CALL_REPLY;
    }
    int fire(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        Json::Value note(Json::objectValue);
        note["method"] = "client.notifySnapFile";
        note["callback"] = request["params"]["proc"];
        note["params"]["proc"] = request["params"]["proc"];
        note["params"]["info"]["PicID"].append(1);
        note["params"]["info"]["PicID"].append(2);
        Notify(note, nullptr, 1);
        response["result"] = true;
        return CALL_REPLY;
    }
};

class SnapSupplier : public RPCFramework::CServiceSupplier {
public:
    int GetRouteMap(Json::Value& routeMap) override
    {
        routeMap["Service"] = "snapTestGroup";
        routeMap["SubServices"].append("snapManager");
        return 0;
    }
    RPCFramework::CRPCServiceBase* CreateService() override { return new SnapService; }
};

inline bool allRights(const char*)
{
    return true;
}

class F6HandlerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTest::initLocalDevice(m_dir, 2);
        Json::Value tables(Json::objectValue);
        tables["Service"]["Name"] = "admin";
        tables["Service"]["Password"] = Manager::scramblePassword("pa55word");
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));
        signal(SIGPIPE, SIG_IGN);
        NetFramework::CNetThread::CreateThreadPool(2, false);
        NetFramework::CSockAddrIPv4 address("127.0.0.1", 0);
        RPCFramework::CRPCServer* server = RPCFramework::CRPCServer::CreateSvr(address, 2, nullptr);
        ASSERT_NE(server, nullptr);
        server->RegisterSupplier("snapTestGroup", new SnapSupplier);
        server->RegisterSupplier("testGroup", new F6Test::TestSupplier);
        ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
        initDynamicLinks();

        // The login's companion client, waiting in the manager.
        auto* adaptor = new F6Adaptor::CF6Server;
        Json::Value login(Json::objectValue), reply;
        login["serverAddress"] = "127.0.0.1";
        login["serverPort"] = 5000;
        login["userName"] = "admin";
        login["password"] = "pa55word";
        ASSERT_TRUE(adaptor->login(login, reply)) << Utils::jsonWriteCompact(reply);
        m_session = adaptor->getSessionId();
        m_adaptor = adaptor;
        ASSERT_TRUE(F6Adaptor::TF6AdptorManager<F6Adaptor::CF6Server>::instance()->insert(m_session, adaptor));

        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>("F6SubLinkRights", &allRights);
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_login, "F6SubLinkRights"));
        m_main = std::make_unique<CoreTest::PairConn>();
        conn* c = m_main->c;
        c->loggedIn = 1;
        c->context = &m_login;
        c->ulConnSequenceFlag = m_session;
        c->ctx = &m_ctx;
        m_ctx.conns = c;
        CNetWorkService::instance()->RegisterConn(c);
    }

    void TearDown() override
    {
        CNetDynamicManager::instance()->DeleteSession(static_cast<int>(m_session));
        CNetDynamicManager::instance()->DeleteSession(static_cast<int>(m_session + 1));
        if (m_main) {
            CNetWorkService::instance()->UnRegisterConn(m_main->c);
            m_ctx.conns = nullptr;
            m_main->c->loggedIn = 0;
            m_main.reset();
        }
    }

    unsigned addLink(uint32_t session)
    {
        unsigned id = 0;
        int port = 0;
        int s = static_cast<int>(session);
        EXPECT_EQ(CNetDynamicManager::instance()->AddConnection(0, &id, &port, nullptr, &s), 1);
        return id;
    }

    std::unique_ptr<CoreTest::PairConn> bindLink(unsigned id)
    {
        auto probe = std::make_unique<CoreTest::PairConn>();
        uint64_t join = 0;
        EXPECT_EQ(
            CNetDynamicManager::instance()->RegisterSubConn(static_cast<int>(m_session), id, probe->c->sock, 1, &join),
            1);
        auto sub = std::make_unique<CoreTest::PairConn>();
        sub->c->kind = connKindDynamicSub;
        sub->c->connId = id;
        sub->c->ctx = &m_ctx;
        sub->c->ulConnSequenceFlag = m_session;
        sub->c->connJoin = join;
        EXPECT_EQ(BindSubConn(sub->c, 0, 0, m_session), 1);
        m_probes.push_back(std::move(probe));
        return sub;
    }

    void request(CmdsF6Process& handler, uint32_t reqid, const Json::Value& json, unsigned subLink = 0)
    {
        requestOf(handler, m_session, reqid, json, subLink);
    }

    // A request whose header names `session`; a sub-link word (and as many
    // zero words more) before the JSON.
    static void requestOf(CmdsF6Process& handler, uint32_t session, uint32_t reqid, const Json::Value& json,
                          unsigned subLink = 0, uint8_t moreWords = 0)
    {
        std::string text = Utils::jsonWriteCompact(json);
        std::vector<uint8_t> bytes(kDvripHeaderSize, 0);
        bytes[0] = 0xF6;
        if (subLink != 0) {
            bytes[14] = static_cast<uint8_t>(1 + moreWords);
            uint8_t word[4];
            writeLE32(word, subLink);
            bytes.insert(bytes.end(), word, word + 4);
            bytes.insert(bytes.end(), 4u * moreWords, 0);
        }
        bytes.insert(bytes.end(), text.begin(), text.end());
        writeLE32(bytes.data() + 4, bytes.size() - kDvripHeaderSize);
        writeLE32(bytes.data() + 8, reqid);
        writeLE32(bytes.data() + 16, text.size());
        writeLE32(bytes.data() + 24, session);
        ProcMsg msg;
        msg.cabProcMsgBuf.append(bytes.data(), bytes.size());
        handler.setState(COperation::stateCommand);
        handler.Do(&msg);
    }

    Json::Value call(const char* method, int id, uint32_t proc)
    {
        Json::Value r(Json::objectValue);
        r["method"] = method;
        r["id"] = id;
        r["session"] = m_session;
        r["params"]["proc"] = proc;
        return r;
    }

    // The 0xF6 messages read from `fd` until one whose text holds `what`:
    // (request id, text).
    static bool readUntil(int fd, const std::string& what, uint32_t& reqid, std::string& text)
    {
        std::string data;
        for (int round = 0; round < 100; ++round) {
            std::vector<uint8_t> got = CoreTest::readSome(fd, 300);
            data.append(got.begin(), got.end());
            size_t at = 0;
            while (data.size() - at >= kDvripHeaderSize) {
                const uint8_t* h = reinterpret_cast<const uint8_t*>(data.data() + at);
                uint32_t length = readLE32(h + 4);
                if (data.size() - at < kDvripHeaderSize + length)
                    break;
                std::string body = data.substr(at + kDvripHeaderSize, length);
                if (h[0] == 0xF6 && body.find(what) != std::string::npos) {
                    reqid = readLE32(h + 8);
                    text = body;
                    return true;
                }
                at += kDvripHeaderSize + length;
            }
        }
        return false;
    }

    CoreTest::TempWorkDir m_dir;
    uint32_t m_session = 0;
    // The login's client; the handler owns it once it took it.
    F6Adaptor::CF6Server* m_adaptor = nullptr;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_login;
    NetCoreContext m_ctx;
    std::unique_ptr<CoreTest::PairConn> m_main;
    std::vector<std::unique_ptr<CoreTest::PairConn>> m_probes;
};

}  // namespace F6Fixture
}  // namespace DVRIP
}  // namespace Zolva
