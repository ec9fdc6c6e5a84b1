// "devVideoDetect" and "devAudioDetect" over the program's JSON-RPC server
// with detectors of the test's own (detect_client.py), and the attachment
// of a detector that two first subscriptions race for.
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/media/DetectServices.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {
namespace vl_test_DetectServicesTest {

const char* const kClient = "rpcserver/media/tests/detect_client.py";

// getCaps reports one event to every attached procedure, on the caller's
// thread; attach and detach are counted.
template <class I>
class TFakeDetector : public DVRIPTest::TFake<I> {
public:
    typedef typename I::EventProc Proc;

    bool getCaps(Json::Value& caps) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        caps["channel"] = channel;
        Json::Value event;
        event["channel"] = channel;
        event["n"] = ++m_events;
        for (const Proc& proc : m_procs)
            proc(event);
        return true;
    }
    bool add(Proc proc)
    {
        ++attachCalls;
        // Gives a racing first attach its chance to come in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_procs.push_back(proc);
        return true;
    }
    bool remove(Proc proc)
    {
        ++detachCalls;
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }
    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

    int channel = 0;
    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};

private:
    std::recursive_mutex m_mutex;
    std::list<Proc> m_procs;
    int m_events = 0;
};

class CFakeVideoDetect : public TFakeDetector<IDevVideoDetect> {
public:
    bool attachMotionData(EventProc proc) override { return add(proc); }
    bool detachMotionData(EventProc proc) override { return remove(proc); }
};

class CFakeAudioDetect : public TFakeDetector<IDevAudioDetect> {
public:
    bool attachDetectData(EventProc proc) override { return add(proc); }
    bool detachDetectData(EventProc proc) override { return remove(proc); }
};

// One detector per channel, 1 to 3.
template <class I, class Fake>
class TDetectorFactory : public I::IFactory {
public:
    TDetectorFactory()
    {
        for (int i = 0; i < 3; ++i)
            detectors[i].channel = i + 1;
        this->registerFactory(I::iid());
    }
    ~TDetectorFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel) override
    {
        return channel >= 1 && channel <= 3 ? &detectors[channel - 1] : nullptr;
    }
    Fake detectors[3];
};

class DetectServicesTest : public RPCServer::RpcHostFixture {};

TEST_F(DetectServicesTest, VideoEventsReachEverySubscriberUntilTheSessionEnds)
{
    TDetectorFactory<IDevVideoDetect, CFakeVideoDetect> factory;
    startHost();
    EXPECT_EQ(runClient(kClient, "video"), 0);
    CFakeVideoDetect& one = factory.detectors[0];
    CFakeVideoDetect& two = factory.detectors[1];
    EXPECT_EQ(one.attachCalls.load(), 1);
    EXPECT_EQ(one.detachCalls.load(), 1);
    EXPECT_EQ(two.attachCalls.load(), 1);
    // Destroyed and attached twice: the session's end detaches it once.
    EXPECT_TRUE(waitFor([&] { return two.attached() == 0; }));
    EXPECT_EQ(two.detachCalls.load(), 1);
}

TEST_F(DetectServicesTest, AudioEventsCarryTheirSid)
{
    TDetectorFactory<IDevAudioDetect, CFakeAudioDetect> factory;
    startHost();
    EXPECT_EQ(runClient(kClient, "audio"), 0);
    EXPECT_EQ(factory.detectors[2].attachCalls.load(), 1);
    EXPECT_EQ(factory.detectors[2].detachCalls.load(), 1);
}

Json::Value call(RPCFramework::CRPCServiceBase& service, const Json::Value& request)
{
    Memory::CPacket out;
    Json::Value response;
    Infra::setLastError(0x1007FFFF);
    service._Method_Call(request, Memory::CPacket(), response, out);
    return response;
}

TEST(DetectSubscriptionTest, RacingFirstAttachesAttachTheDetectorOnce)
{
    TDetectorFactory<IDevVideoDetect, CFakeVideoDetect> factory;
    {
        // Close() ends the service.
        CDevVideoDetectService& service = *new CDevVideoDetectService;
        service.Init(Json::Value());
        Json::Value request;
        request["method"] = "devVideoDetect.factory.instance";
        request["params"]["channel"] = 1;
        const Json::Value object = call(service, request)["result"];
        ASSERT_NE(object.asUInt(), 0u);
        Json::Value sids[4];
        std::list<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                Json::Value attach;
                attach["method"] = "devVideoDetect.attachMotionData";
                attach["object"] = object;
                attach["params"]["proc"] = i + 1;
                sids[i] = call(service, attach)["params"]["SID"];
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(factory.detectors[0].attachCalls.load(), 1);
        for (const Json::Value& sid : sids)
            EXPECT_EQ(sid, sids[0]);
        service.Close();
    }
    EXPECT_EQ(factory.detectors[0].detachCalls.load(), 1);
    EXPECT_EQ(factory.detectors[0].attached(), 0u);
}

} // namespace
} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
