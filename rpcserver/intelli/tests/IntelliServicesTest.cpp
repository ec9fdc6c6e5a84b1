// The analytics services over the program's JSON-RPC server, judged by the
// Python client intelli_client.py: without components, and with components
// of the test's own that answer what they were given.
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "infra/memory/Packet.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/intelli/IDevVideoAnalyse.h"
#include "rpcserver/intelli/IIntelli.h"
#include "rpcserver/intelli/IVideoStatServer.h"
#include "rpcserver/videoinanalyse/IVideoInAnalyse.h"

namespace Zolva {
namespace Intelli {
namespace vl_test_IntelliServicesTest {

const char* const kClient = "rpcserver/intelli/tests/intelli_client.py";

using DVRIPTest::TFake;

class IntelliServicesTest : public RPCServer::RpcHostFixture {};

TEST_F(IntelliServicesTest, WithoutComponentsEveryServiceTakesItsFailurePath)
{
    startHost();
    EXPECT_EQ(runClient(kClient, "table"), 0);
}

// start reports {"stat": 1} to the attached procedures, on the caller's thread.
class CFakeVideoStat : public TFake<IVideoStatServer> {
public:
    bool start() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Json::Value event;
        event["stat"] = 1;
        for (const EventProc& proc : m_procs)
            proc(event);
        return true;
    }
    bool attach(EventProc proc) override
    {
        ++attachCalls;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_procs.push_back(proc);
        return true;
    }
    bool detach(EventProc proc) override
    {
        ++detachCalls;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_procs.remove(proc);
        return true;
    }
    bool getSummary(Json::Value& summary) override
    {
        summary["partial"] = true;
        return false;
    }
    bool startFind(const Json::Value&, int& token, int& totalCount) override
    {
        token = 4;
        totalCount = 10;
        return true;
    }
    bool doFind(int token, unsigned int beginNumber, unsigned int count, int& found, Json::Value& info) override
    {
        info.append(token);
        info.append(beginNumber);
        info.append(count);
        found = static_cast<int>(count);
        return true;
    }

    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};

private:
    std::mutex m_mutex;
    std::list<EventProc> m_procs;
};

TEST_F(IntelliServicesTest, StatisticsAreSearchedAndStreamedToEverySubscriber)
{
    CFakeVideoStat stat;
    DVRIPTest::TFakeArgsFactory<IVideoStatServer, int> factory(&stat);
    startHost();
    EXPECT_EQ(runClient(kClient, "stat"), 0);
    EXPECT_EQ(stat.attachCalls.load(), 1);
    // destroy left the attachment (count 1 after one detach): the session's end detaches it.
    EXPECT_TRUE(waitFor([&] { return stat.detachCalls.load() == 1; }));
}

// Keeps what it was called with, answered as the internal options.
class CFakeVideoAnalyse : public TFake<IDevVideoAnalyse> {
public:
    bool setModuleState(int index, int state) override { return note({"module", index, state}); }
    bool testCalibrateWithScreenPoints(int direction, int startX, int startY, int endX, int endY,
                                       float& length) override
    {
        length = 2.5f;
        return note({"calibrate", direction, startX, startY, endX, endY});
    }
    bool tuneInternalOptions(const Json::Value& options) override { return note({"tune", options}); }
    bool setAnalyseObject(const Json::Value& object) override { return note({"analyse", object}); }
    bool getInternalOptions(Json::Value& options) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        options = m_calls;
        return true;
    }
    bool getTemplateRule(const char* rule, Json::Value& params) override
    {
        params["rule"] = rule;
        return true;
    }

private:
    bool note(std::initializer_list<Json::Value> call)
    {
        Json::Value entry(Json::arrayValue);
        for (const Json::Value& v : call)
            entry.append(v);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.append(entry);
        return true;
    }

    std::mutex m_mutex;
    Json::Value m_calls{Json::arrayValue};
};

TEST_F(IntelliServicesTest, VideoAnalysisPassesWhatTheClientGave)
{
    CFakeVideoAnalyse analyser;
    DVRIPTest::TFakeCountedFactory<IDevVideoAnalyse> factory(&analyser);
    factory.count = 3;
    startHost();
    EXPECT_EQ(runClient(kClient, "analyse"), 0);
}

// Counts 4, 0, then -1 (a failure).
class CFakeIntelli : public TFake<IIntelli> {
public:
    int getVideoAnalyseDeviceChannels() override
    {
        static const int counts[] = {4, 0, -1};
        return counts[m_calls++ % 3];
    }

private:
    std::atomic<int> m_calls{0};
};

TEST_F(IntelliServicesTest, TheChannelCountIsTheResult)
{
    CFakeIntelli intelli;
    DVRIPTest::TFakeFactory<IIntelli> factory(&intelli);
    startHost();
    EXPECT_EQ(runClient(kClient, "intelli"), 0);
}

// A 1000-byte picture of 64 x 48, written also when it fails ("fail" in the info).
class CFakeHeatMap : public TFake<IHeatMap> {
public:
    bool getPicByTime(const Json::Value& info, unsigned int& width, unsigned int& height, Json::Value& dataInfo,
                      Memory::CPacket& picture) override
    {
        picture = Memory::CPacket(1000);
        for (size_t i = 0; i < picture.size(); ++i)
            picture.getBuffer()[i] = static_cast<uint8_t>(i * 7);
        if (info.isMember("fail"))
            return false;
        width = 64;
        height = 48;
        dataInfo["format"] = "gray";
        return true;
    }
};

TEST_F(IntelliServicesTest, TheHeatMapIsTheBinaryPartAlsoWhenItFails)
{
    CFakeHeatMap heatMap;
    DVRIPTest::TFakeArgsFactory<IHeatMap, int> factory(&heatMap);
    startHost();
    EXPECT_EQ(runClient(kClient, "heatmap"), 0);
    ASSERT_EQ(factory.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(factory.calls()[0]), 2);
}

class CFakeVideoInAnalyse : public TFake<VideoInAnalyse::IVideoInAnalyse> {
public:
    bool getCaps(int channel, Json::Value& caps) override
    {
        caps["channel"] = channel;
        return true;
    }
    bool getFreeAnalyserCount(int& count) override
    {
        count = 2;
        return false;
    }
    bool getChannels(std::vector<int>& remote, std::vector<int>&) override
    {
        remote = {3, 5};
        return true;
    }
    bool getTemplateGlobal(int channel, Json::Value& params) override
    {
        params["channel"] = channel;
        return false;
    }
    bool getTemplateModule(int channel, const char* className, Json::Value& params) override
    {
        params["module"] = className;
        params["channel"] = channel;
        return true;
    }
};

TEST_F(IntelliServicesTest, VideoInputAnalysisOfTheSessionsInstance)
{
    CFakeVideoInAnalyse analyse;
    DVRIPTest::TFakeFactory<VideoInAnalyse::IVideoInAnalyse> factory(&analyse);
    startHost();
    EXPECT_EQ(runClient(kClient, "videoin"), 0);
}

} // namespace
} // namespace Intelli
} // namespace Zolva
