// The transmit senders over the program's JSON-RPC server, with senders of
// the test's own and without (the device has none), judged by the Python
// client func_client.py; in process, subscriptions racing for the playback
// sender's end marks and a service that ends subscribed.
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "rpcserver/func/IMonitorTransSender.h"
#include "rpcserver/func/IPlayTransSender.h"
#include "rpcserver/func/PlayTransSenderService.h"
#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {
namespace vl_test_TransSenderServicesTest {

using Function::IMonitorTransSender;
using Function::IPlayTransSender;

const char* const kClient = "rpcserver/func/tests/func_client.py";
const unsigned int kAllOnes = 4294967295u;

template <size_t N>
unsigned int filled(const char (&field)[N])
{
    unsigned int n = 0;
    for (char c : field)
        n += c != 0;
    return n;
}

bool steerable(unsigned int token)
{
    return token == kAllOnes || token == 3;
}

class CFakeMonitorSender : public DVRIPTest::TFake<IMonitorTransSender> {
public:
    bool start(int, Function::TransAddress destination, int, const Function::MonitorStreamFormat* stream,
               unsigned int* token) override
    {
        *token = 1 + filled(destination.addr) + filled(stream->videoStream) + filled(stream->streamPackage);
        return true;
    }
    bool setIFrame(unsigned int token) override { return steerable(token); }
    bool stop(unsigned int token) override { return steerable(token); }
};

// stop(3) reports the end of push 3 to the attached procedures first;
// refuseDetach makes it keep what it is asked to give back.
class CFakePlaySender : public DVRIPTest::TFake<IPlayTransSender> {
public:
    bool start(int, Function::TransAddress destination, int, const Function::PlaybackInfo* info,
               unsigned int* token) override
    {
        *token = 1 + filled(destination.addr) + filled(info->startTime) + filled(info->endTime) +
                 filled(info->streamPackage);
        return true;
    }
    bool stop(unsigned int token) override
    {
        if (token == 3)
            fire(3);
        return steerable(token);
    }
    bool pause(unsigned int token) override { return steerable(token); }
    bool resume(unsigned int token) override { return steerable(token); }
    bool setSpeed(unsigned int token, float speed) override { return steerable(token) && speed == 0.0f; }
    bool getSpeed(unsigned int, float* speed) override
    {
        *speed = 1.5f;
        return true;
    }
    bool seekBySeconds(unsigned int token, int seconds, int seekPos) override
    {
        return steerable(token) && seconds == 0 && seekPos == 0;
    }
    bool attachEndMark(EndMarkProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++attachCalls;
        m_procs.push_back(proc);
        if (m_procs.size() > 1)
            doubleAttach = true;
        return true;
    }
    bool detachEndMark(EndMarkProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++detachCalls;
        if (refuseDetach)
            return false;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }
    // Under the lock that detach takes, as the device's signals do.
    void fire(unsigned int token)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (const EndMarkProc& proc : m_procs)
            proc(token);
    }
    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};
    std::atomic<bool> doubleAttach{false};
    std::atomic<bool> refuseDetach{false};  // keeps what it is asked to give back

private:
    std::recursive_mutex m_mutex;
    std::list<EndMarkProc> m_procs;
};

class TransSenderServicesTest : public RPCServer::RpcHostFixture {};

TEST_F(TransSenderServicesTest, WithoutSendersEveryMethodIsRefused)
{
    startHost();
    EXPECT_EQ(runClient(kClient, "none"), 0);
}

TEST_F(TransSenderServicesTest, SendersGetWholeRecordsTokensAndEndMarks)
{
    CFakeMonitorSender monitor;
    DVRIPTest::TFakeFactory<IMonitorTransSender> monitorFactory(&monitor);
    CFakePlaySender play;
    DVRIPTest::TFakeFactory<IPlayTransSender> playFactory(&play);
    startHost();
    EXPECT_EQ(runClient(kClient, "senders"), 0);
    // Attached for 7 and 8, detached with 8; attached for 9 and given back
    // at the session's end.
    EXPECT_TRUE(waitFor([&] { return play.detachCalls.load() == 2; }));
    EXPECT_EQ(play.attachCalls.load(), 2);
    EXPECT_EQ(play.attached(), 0u);
    EXPECT_FALSE(play.doubleAttach.load());
}

// A service without a session takes the sender of the class "".
class CSessionlessPlayFactory : public IPlayTransSender::IFactory {
public:
    explicit CSessionlessPlayFactory(IPlayTransSender* sender) : m_sender(sender)
    {
        registerFactory(IPlayTransSender::iid());
    }
    ~CSessionlessPlayFactory() override { unregisterFactory(IPlayTransSender::iid()); }
    const char* clsid() override { return ""; }
    Component::IUnknown* create() override { return m_sender; }

private:
    IPlayTransSender* m_sender;
};

bool subscribe(CPlayTransSenderService& service, const char* method, unsigned int proc)
{
    Json::Value request;
    request["method"] = method;
    request["id"] = 1;
    request["params"]["proc"] = proc;
    Json::Value response;
    Memory::CPacket in;
    Memory::CPacket out;
    service._Method_Call(request, in, response, out);
    return response["result"].asBool();
}

// Subscriptions come and go on two threads while end marks arrive: the
// sender holds the procedure exactly while someone is subscribed, and once
// at most; the service ends subscribed and gives it back.
TEST_F(TransSenderServicesTest, RacingSubscriptionsAttachTheSenderOnce)
{
    CFakePlaySender play;
    CSessionlessPlayFactory factory(&play);
    auto* service = new CPlayTransSenderService;
    service->Init(Json::Value());
    std::atomic<bool> stop{false};
    std::thread marks([&] {
        while (!stop)
            play.fire(5);
    });
    std::vector<std::thread> clients;
    for (unsigned int proc = 1; proc <= 2; ++proc) {
        clients.emplace_back([&, proc] {
            for (int n = 0; n < 300; ++n) {
                EXPECT_TRUE(subscribe(*service, "PlayTransSender.attachEndMark", proc));
                EXPECT_TRUE(subscribe(*service, "PlayTransSender.detachEndMark", proc));
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(play.attached(), 0u);
    EXPECT_EQ(play.attachCalls.load(), play.detachCalls.load());
    EXPECT_TRUE(subscribe(*service, "PlayTransSender.attachEndMark", 3));
    EXPECT_EQ(play.attached(), 1u);
    service->Close();
    EXPECT_EQ(play.attached(), 0u);
    stop = true;
    marks.join();
    EXPECT_FALSE(play.doubleAttach.load());
}

// The sender's answer to the last subscriber's leave changes nothing for
// the client: the detach answers true, the next first subscriber attaches
// the sender anew, and the procedure the sender kept reaches nothing once
// the service has gone.
TEST_F(TransSenderServicesTest, ASenderKeepingTheEndMarkProcedureIsAttachedAnew)
{
    CFakePlaySender play;
    CSessionlessPlayFactory factory(&play);
    auto* service = new CPlayTransSenderService;
    service->Init(Json::Value());
    EXPECT_TRUE(subscribe(*service, "PlayTransSender.attachEndMark", 1));
    play.refuseDetach = true;
    EXPECT_TRUE(subscribe(*service, "PlayTransSender.detachEndMark", 1));
    EXPECT_EQ(play.detachCalls.load(), 1);
    play.refuseDetach = false;
    EXPECT_TRUE(subscribe(*service, "PlayTransSender.attachEndMark", 2));
    EXPECT_EQ(play.attachCalls.load(), 2);
    EXPECT_EQ(play.attached(), 2u);
    service->Close();
    EXPECT_EQ(play.detachCalls.load(), 2);
    EXPECT_EQ(play.attached(), 1u);  // the kept one
    play.fire(5);
}

} // namespace
} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
