// The event service over the program's JSON-RPC server with an event
// manager of the test's own, judged by the Python client event_client.py;
// the filter and the time members of an event directly.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IEventManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/manager/EventManagerService.h"
#include "rpcserver/manager/tests/ConfigFakes.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {
namespace vl_test_EventManagerServiceTest {

const char* const kClient = "rpcserver/manager/tests/event_client.py";
const char* const kEveryCode = "RPCSubscribe";

// Active events "VideoMotion" 0 (with param and data) and "AlarmLocal" 1
// (without). "notify" fires its event at once to every attached procedure,
// with the action of param "rawAction" when there is one and no data for
// null data. Links: 25 names of 32 bytes without an end; "bad" fails.
class CFakeEventManager : public DVRIPTest::TFake<IEventManager> {
public:
    // Counts only the event services' code; the session manager takes
    // "KickOut" besides.
    bool attach(const char* code, EventProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        if (std::strcmp(code, kEveryCode) != 0)
            return true;
        ++attachCalls;
        m_procs.push_back(proc);
        return true;
    }
    bool detach(const char* code, EventProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        if (std::strcmp(code, kEveryCode) != 0)
            return true;
        ++detachCalls;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }
    bool notify(const std::string& code, int index, int action, const Json::Value* param,
                const Json::Value* data) override
    {
        if (param != nullptr && param->isObject() && param->isMember("rawAction"))
            action = (*param)["rawAction"].asInt();
        fire(code, index, action, data != nullptr && !data->isNull() ? data : nullptr);
        return true;
    }
    // Under the lock that detach takes, as the device's signals do.
    void fire(const std::string& code, int index, int action, const Json::Value* data)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (const EventProc& proc : m_procs)
            proc(code, index, action, nullptr, data);
    }
    bool enumActiveEvents(EnumProc proc, EnumProc) override
    {
        Json::Value p;
        p["p"] = 1;
        Json::Value d;
        d["x"] = 1;
        EventState motion;
        motion.code = "VideoMotion";
        motion.index = 0;
        motion.param = &p;
        motion.data = &d;
        EventState alarm;
        alarm.code = "AlarmLocal";
        alarm.index = 1;
        return proc(motion) && proc(alarm);
    }
    bool getEventLink(const char* code, EventLink& link) override
    {
        if (std::string(code) == "bad")
            return false;
        link.count = 25;
        for (char(&name)[32] : link.names)
            std::memset(name, code[0], sizeof(name));
        return true;
    }
    bool confirmEvent(const std::string& code, int index, const std::string& name) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        confirmed = code + "|" + std::to_string(index) + "|" + name;
        return true;
    }
    bool confirmEventByPassword(const char* password, const char* code, int index, const char* name) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        confirmedBy = std::string(password) + "|" + code + "|" + std::to_string(index) + "|" +
                      (name != nullptr ? name : "<none>");
        return true;
    }
    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};
    std::string confirmed;
    std::string confirmedBy;

private:
    std::recursive_mutex m_mutex;
    std::list<EventProc> m_procs;
};

class EventManagerServiceTest : public RPCServer::RpcHostFixture {
protected:
    // The process's local zone for the device and the Python client.
    void pinZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    int run(const char* name) { return runClient(kClient, name); }

    // Made in the test, after the device's own components: the latest
    // registration wins.
    void useFakes(int timeZone)
    {
        m_config.reset(new Fakes::CFakeConfigManagerFactory);
        m_config->manager()->put("Service", m_tables["Service"]);
        Json::Value ntp;
        ntp["TimeZone"] = timeZone;
        m_config->manager()->put("NTP", ntp);
        m_factory.reset(new DVRIPTest::TFakeFactory<IEventManager>(&m_events));
    }
    void TearDown() override
    {
        RpcHostFixture::TearDown();
        m_factory.reset();
        m_config.reset();
    }

    CFakeEventManager m_events;
    std::unique_ptr<DVRIPTest::TFakeFactory<IEventManager>> m_factory;
    std::unique_ptr<Fakes::CFakeConfigManagerFactory> m_config;
};

TEST_F(EventManagerServiceTest, StreamsActiveAndLiveEventsToEachSubscription)
{
    pinZone("JST-9");
    useFakes(13);  // GMT+08:00: not the clock's zone, and no part of "UTC"
    startHost();
    EXPECT_EQ(run("stream"), 0);
    EXPECT_EQ(m_events.attachCalls.load(), 1);
    EXPECT_EQ(m_events.confirmed, "*|-1|");
    EXPECT_EQ(m_events.confirmedBy, "pw-9x|VideoMotion|1|<none>");
    EXPECT_EQ(m_config->manager()->record().attachCalls, 1);  // "NTP", at the first attach
    // The session's end gives both procedures back.
    EXPECT_TRUE(waitFor([&] { return m_events.detachCalls.load() == 1 && m_events.attached() == 0; }));
    EXPECT_TRUE(waitFor([&] { return m_config->manager()->record().attached == 0; }));
}

TEST_F(EventManagerServiceTest, UtcIsTheClocksOwnInAnyZone)
{
    pinZone("NST+3:30");
    useFakes(40);  // beyond the zone table
    startHost();
    EXPECT_EQ(run("times"), 0);
}

// Events keep coming while the session that receives them closes: the
// service gives its procedure back once and nothing reaches it afterwards.
TEST_F(EventManagerServiceTest, ASessionClosingWhileEventsFlow)
{
    useFakes(0);
    startHost();
    std::atomic<bool> stop{false};
    std::thread firing([&] {
        const Json::Value data(Json::objectValue);
        for (int n = 0; !stop; ++n) {
            m_events.fire("VideoMotion", n, 0, &data);
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(run("close"), 0);
    EXPECT_TRUE(waitFor([&] { return m_events.attached() == 0; }));
    EXPECT_TRUE(waitFor([] { return RPCServer::CServiceRegistry::instance()->liveGroupCount("manager") == 0; }));
    stop = true;
    firing.join();
    EXPECT_EQ(m_events.detachCalls.load(), 1);
}

// The process-wide filter as it was, back when the test ends.
class SavedEventFilter {
public:
    SavedEventFilter() { CEventManagerService::getEventFilter(m_codes, m_mode); }
    ~SavedEventFilter() { CEventManagerService::setEventFilter(m_codes, m_mode); }

private:
    std::vector<std::string> m_codes;
    int m_mode = 1;
};

TEST(EventFilterTest, CodesThatReachNoSubscriber)
{
    const SavedEventFilter saved;
    struct Case {
        const char* code;
        bool filtered;
    } const cases[] = {{"", true}, {"_x", true}, {"x_", true}, {"_", true}, {"VideoMotion", false},
                       {"Video_Motion", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CEventManagerService::isFiltered(c.code), c.filtered) << c.code;
    CEventManagerService::setEventFilter({"AlarmLocal"}, 1);
    EXPECT_TRUE(CEventManagerService::isFiltered("AlarmLocal"));
    EXPECT_FALSE(CEventManagerService::isFiltered("VideoMotion"));
    CEventManagerService::setEventFilter({"AlarmLocal"}, 0);
    EXPECT_FALSE(CEventManagerService::isFiltered("AlarmLocal"));
    EXPECT_TRUE(CEventManagerService::isFiltered("VideoMotion"));
    CEventManagerService::setEventFilter({"AlarmLocal"}, 2);
    EXPECT_FALSE(CEventManagerService::isFiltered("AlarmLocal"));
    EXPECT_FALSE(CEventManagerService::isFiltered("VideoMotion"));
    EXPECT_TRUE(CEventManagerService::isFiltered("x_"));
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
