// The DVRIP login, logout and sub-connection binding on the wire, against
// the real DVRIP service and the program's own JSON-RPC server, with an
// independent Python client.
#include "dvrip/src/auth/tests/LoginFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "dvrip/src/compact/IControlDeviceCompact.h"
#include "dvrip/src/compact/ILoginInfoCompact.h"
#include "dvrip/src/compact/tests/FakePtz.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/Client.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_LoginWireTest {

TEST_F(LoginFixture, BinaryLoginMirrorsTheSessionOnTheRpcServer)
{
    start();
    runHolding("binary", [](uint32_t seq) {
        // The DVRIP sequence id is the session of the companion login,
        // which waits in the adaptor manager for the connection's 0xF6
        // requests.
        F6Adaptor::CF6Server* adaptor = Adaptors::instance()->remove(seq);
        ASSERT_NE(adaptor, nullptr);
        EXPECT_EQ(adaptor->getSessionId(), seq);
        EXPECT_TRUE(adaptor->isSessionOpen());
        EXPECT_TRUE(Adaptors::instance()->insert(seq, adaptor));
        EXPECT_EQ(rpcSessions(), 1);
    });
    // The client went away: its session on the RPC server ends with it.
    EXPECT_TRUE(waitFor([] { return Adaptors::instance()->size() == 0; }));
    EXPECT_TRUE(waitFor([] { return rpcSessions() == 0; }));
}

// The network service with the real login handler.
class NetWorkServiceLoginTest : public LoginFixture {};

// A new address of the default interface closes the logins: the thread
// that learns it walks the connections while the service thread has just
// served a login on one of them, with nothing else between the two.
TEST_F(NetWorkServiceLoginTest, AnAddressChangeClosesALoginJustServed)
{
    start();
    runHolding("binary", [this](uint32_t) {
        ASSERT_EQ(connections(), 1u);
        Json::Value network;
        network["DefaultInterface"] = "eth0";
        network["eth0"]["IPAddress"] = "10.9.8.6";
        int options = 0;
        m_service->OnConfigNetwork(network, options);
        EXPECT_TRUE(waitFor([this] { return connections() == 0; }, std::chrono::seconds(10)));
    });
}

TEST_F(LoginFixture, TextLoginForms)
{
    start();
    runHolding("text", [](uint32_t seq) {
        // A refused repeat of the login leaves the logged-in connection's
        // session where its 0xF6 requests will look for it.
        F6Adaptor::CF6Server* adaptor = Adaptors::instance()->remove(seq);
        ASSERT_NE(adaptor, nullptr);
        EXPECT_TRUE(adaptor->isSessionOpen());
        EXPECT_TRUE(Adaptors::instance()->insert(seq, adaptor));
    });
}

TEST_F(LoginFixture, FailuresAnswerTheirCodesAndLeaveNoSession)
{
    start();
    run("failures");
    EXPECT_EQ(Adaptors::instance()->size(), 0u);
    EXPECT_TRUE(waitFor([] { return rpcSessions() == 0; }));
    EXPECT_EQ(m_service->getUserConnCount(), 0);
}

TEST_F(LoginFixture, SixthWrongPasswordMeetsTheLockOnlyFromItsAddress)
{
    start();
    run("lockout");
}

TEST_F(LoginFixture, RefusedLoginsOfOneConnectionDoNotHoldUpAnother)
{
    start();
    run("flood");
}

TEST_F(LoginFixture, DesCodedCredentialsWithTheDefaultTripleDesKey)
{
    start();
    run("des");
}

TEST_F(LoginFixture, DesCodedCredentialsWithASingleDesKey)
{
    Options options;
    options.key = "k3y8byte";
    start(options);
    run("des");
}

TEST_F(LoginFixture, TwoStepDigestLogin)
{
    start();
    // One logged-in session is left, named by the DVRIP sequence id: the
    // first step's session became it, or was ended.
    runHolding("twostep", [](uint32_t seq) {
        EXPECT_EQ(Adaptors::instance()->size(), 1u);
        F6Adaptor::CF6Server* adaptor = Adaptors::instance()->remove(seq);
        ASSERT_NE(adaptor, nullptr);
        EXPECT_TRUE(Adaptors::instance()->insert(seq, adaptor));
        EXPECT_TRUE(waitFor([] { return rpcSessions() == 1; }));
    });
}

TEST_F(LoginFixture, WrongDigestFailsAndResetsToOneStep)
{
    start();
    // One logged-in session is left, named by the DVRIP sequence id: the
    // first step's session became it, or was ended.
    runHolding("twostep_wrong", [](uint32_t seq) {
        EXPECT_EQ(Adaptors::instance()->size(), 1u);
        F6Adaptor::CF6Server* adaptor = Adaptors::instance()->remove(seq);
        ASSERT_NE(adaptor, nullptr);
        EXPECT_TRUE(Adaptors::instance()->insert(seq, adaptor));
        EXPECT_TRUE(waitFor([] { return rpcSessions() == 1; }));
    });
}

TEST_F(LoginFixture, RepeatedFirstStepEndsTheEarlierSession)
{
    start();
    // One logged-in session is left, named by the DVRIP sequence id: the
    // first step's session became it, or was ended.
    runHolding("twostep_repeat", [](uint32_t seq) {
        EXPECT_EQ(Adaptors::instance()->size(), 1u);
        F6Adaptor::CF6Server* adaptor = Adaptors::instance()->remove(seq);
        ASSERT_NE(adaptor, nullptr);
        EXPECT_TRUE(Adaptors::instance()->insert(seq, adaptor));
        EXPECT_TRUE(waitFor([] { return rpcSessions() == 1; }));
    });
}

TEST_F(LoginFixture, TlsOfferThenLoginOverTls)
{
    Options options;
    options.tls = true;
    start(options);
    ASSERT_TRUE(m_service->supportSSL());
    EXPECT_NE(seqOf(run("tls")), 0u);
}

TEST_F(LoginFixture, ConnectionLimitAnswersNineAndCloses)
{
    Options options;
    options.maxConnections = 1;
    start(options);
    run("limit");
}

TEST_F(LoginFixture, LogoutWithTheRightAndAWrongId)
{
    start();
    run("logout");
    EXPECT_TRUE(waitFor([] { return Adaptors::instance()->size() == 0; }));
    EXPECT_TRUE(waitFor([] { return rpcSessions() == 0; }));
}

TEST_F(LoginFixture, SubConnectionBindingResults)
{
    start();
    run("subconn");
}

TEST_F(LoginFixture, ControlCommandsOnTheWire)
{
    start();
    // A PTZ head on every channel: only the device's own channels get a
    // PTZ compact, which then reaches the head.
    DVRIPTest::FakePtz ptz;
    ptz.caps["Internal"] = 60000;
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> heads(&ptz);
    run("control");
    std::vector<std::tuple<int>> channels = heads.calls();
    ASSERT_FALSE(channels.empty());
    for (const std::tuple<int>& channel : channels)
        EXPECT_EQ(std::get<0>(channel), 0);
    EXPECT_EQ(ptz.calls(), std::vector<std::string>{"start Up 5 0 0 0"});
}

TEST_F(LoginFixture, DeviceControlOnTheWire)
{
    start();
    run("devicecontrol");
}

TEST_F(LoginFixture, LoginOnAnAutoRegisterLinkKeepsTheLinkKnown)
{
    start();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
    constexpr int kIndex = 7;
    ASSERT_TRUE(m_service->registreAutoRegConn(kIndex, 0, fds[0], "127.0.0.1"));
    // A binary login with the client flag (byte 1, bit 2) set.
    std::vector<uint8_t> request(kDvripHeaderSize, 0);
    request[0] = 0xA0;
    request[1] = 0x04;
    request[3] = 0x68;
    std::memcpy(request.data() + 8, kUser, std::strlen(kUser));
    std::memcpy(request.data() + 16, kPassword, 8);
    CoreTest::writeAll(fds[1], request);
    std::vector<uint8_t> reply = CoreTest::readExactly(fds[1], kDvripHeaderSize);
    ASSERT_EQ(reply.size(), kDvripHeaderSize);
    EXPECT_EQ(reply[0], 0xB0);
    EXPECT_EQ(reply[8], 0);
    // The registration task can still find and close its link.
    EXPECT_TRUE(m_service->closeAutoRegConn(kIndex));
    uint8_t byte;
    pollfd p{fds[1], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_EQ(::recv(fds[1], &byte, 1, MSG_DONTWAIT), 0);
    ::close(fds[1]);
}

// The thread's current client at each call of a compact operation.
class CCallerLog {
public:
    void note()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ids.push_back(Component::Detail::getCurrentClientId());
    }
    std::vector<int> ids()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_ids;
    }

private:
    std::mutex m_lock;
    std::vector<int> m_ids;
};

class CLoggingLoginInfo : public DVRIPTest::TFake<Zolva2ProtocolCompact::ILoginInfoCompact> {
public:
    bool getDeviceType(int32_t& code) override
    {
        code = 0;
        callers.note();
        return true;
    }
    CCallerLog callers;
};

class CLoggingControl : public DVRIPTest::TFake<Zolva2ProtocolCompact::IControlDeviceCompact> {
public:
    bool syncNTPTime() override
    {
        callers.note();
        return true;
    }
    CCallerLog callers;
};

TEST_F(LoginFixture, CompactsRunForTheClientOfTheCallingLogin)
{
    start();
    CLoggingLoginInfo info;
    DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::ILoginInfoCompact> infoFactory(&info);
    CLoggingControl control;
    DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IControlDeviceCompact> controlFactory(&control);
    run("clientids");
    std::vector<int> logins = info.callers.ids();
    ASSERT_EQ(logins.size(), 3u);
    int a = logins[0];
    int b = logins[1];
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(logins[2], a) << "the repeated login of the first connection";
    EXPECT_EQ(control.callers.ids(), (std::vector<int>{a, b}));
}

TEST_F(LoginFixture, WithoutTheRpcServerAnAcceptedUserStillFails)
{
    Options options;
    options.rpcServer = false;
    start(options);
    std::string out = run("failures_norpc");
    EXPECT_EQ(m_service->getUserConnCount(), 0);
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
