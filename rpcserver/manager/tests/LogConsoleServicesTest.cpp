// The log, print log, console and intervideo services, and what all six
// services of the event, log and record family answer without components,
// over the program's JSON-RPC server, judged by the Python client
// log_client.py; the components are the test's own.
#include <atomic>
#include <list>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConsole.h"
#include "app/local/ILog.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/manager/IIntervideoManager.h"
#include "rpcserver/manager/IPrintLog.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {
namespace vl_test_LogConsoleServicesTest {

const char* const kClient = "rpcserver/manager/tests/log_client.py";

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

// Notes what reaches it; doSeekFind fails without touching the items.
class CFakeLog : public TFake<ILog> {
public:
    bool append(const char* type, const Json::Value& detail, const char* device, const char* user) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        appended = std::string(type) + "|" + device + "|" + (user != nullptr ? user : "<null>");
        appendedDetail = detail;
        return true;
    }
    bool startFind(const Json::Value& condition, int& token) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        conditions.push_back(condition);
        token = 17;
        return true;
    }
    bool doFind(int token, unsigned int count, int& found, Json::Value& items) override
    {
        found = static_cast<int>(count);
        items = Json::Value(Json::arrayValue);
        items.append(token);
        return true;
    }
    bool doSeekFind(int, int, int, int&, Json::Value&) override { return false; }
    bool getCount(int token, int& count) override
    {
        count = token * 2;
        return true;
    }

    std::string appended;
    Json::Value appendedDetail;
    std::list<Json::Value> conditions;

private:
    std::mutex m_mutex;
};

class CFakePrintLog : public TFake<IPrintLog> {
public:
    bool getInfo(Json::Value& infos) override
    {
        infos["Size"] = 3;
        return true;
    }
    bool startFind(const Json::Value&, unsigned int& token) override
    {
        token = 4;
        return true;
    }
    bool doFind(unsigned int token, unsigned int count, unsigned int& found, Json::Value&) override
    {
        lastCount = count;
        found = token;
        return true;
    }
    bool stopFind(unsigned int token) override { return token == 4; }
    std::atomic<unsigned int> lastCount{99};
};

// Each command's result goes to every attached procedure.
class CFakeConsole : public TFake<IConsole> {
public:
    bool runCmd(const char* command) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        commands.push_back(command);
        Json::Value result;
        result["command"] = command;
        for (const ResultProc& proc : m_procs)
            proc(result);
        return true;
    }
    bool attach(ResultProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++attachCalls;
        m_procs.push_back(proc);
        return true;
    }
    bool detach(ResultProc proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++detachCalls;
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

    std::list<std::string> commands;
    int attachCalls = 0;
    int detachCalls = 0;

private:
    std::recursive_mutex m_mutex;
    std::list<ResultProc> m_procs;
};

// Knows the module "Onvif".
class CFakeIntervideo : public TFake<IIntervideoManager> {
public:
    bool getVersion(const char* name, Json::Value& info) override
    {
        if (std::string(name) != "Onvif")
            return false;
        info["Version"] = "2.1";
        return true;
    }
};

class LogConsoleServicesTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name) { return runClient(kClient, name); }
};

TEST_F(LogConsoleServicesTest, WithoutComponentsEachServiceAnswersItsErrors)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(LogConsoleServicesTest, LogSearchesAndEntries)
{
    CFakeLog log;
    TFakeFactory<ILog> factory(&log);
    startHost();
    EXPECT_EQ(run("log"), 0);
    EXPECT_EQ(log.appended, "System||<null>");
    Json::Value detail;
    detail["a"] = 1;
    EXPECT_EQ(log.appendedDetail, detail);
    ASSERT_EQ(log.conditions.size(), 2u);
    EXPECT_EQ(log.conditions.front(), Json::Value("x"));
}

TEST_F(LogConsoleServicesTest, PrintLogObjectsOfASession)
{
    CFakePrintLog printLog;
    DVRIPTest::TFakeNamedFactory<IPrintLog> factory(&printLog);
    startHost();
    EXPECT_EQ(run("printlog"), 0);
    EXPECT_EQ(factory.lastName, "kernel");
    EXPECT_EQ(printLog.lastCount.load(), 0u);
}

TEST_F(LogConsoleServicesTest, ConsoleResultsReachEverySubscriberOfOneAttachment)
{
    CFakeConsole console;
    TFakeFactory<IConsole> factory(&console);
    startHost();
    EXPECT_EQ(run("console"), 0);
    EXPECT_EQ(console.attachCalls, 2);  // one attachment, attached again after its detach
    EXPECT_TRUE(waitFor([&] { return console.attached() == 0; }));
    EXPECT_EQ(console.detachCalls, 2);  // the client's second detach, then the session's end
}

TEST_F(LogConsoleServicesTest, IntervideoVersionOfAModule)
{
    CFakeIntervideo intervideo;
    TFakeFactory<IIntervideoManager> factory(&intervideo);
    startHost();
    EXPECT_EQ(run("intervideo"), 0);
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
