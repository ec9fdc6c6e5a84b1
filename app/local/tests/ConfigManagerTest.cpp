#include "app/local/ConfigManager.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/infra3/Version.h"
#include "app/local/tests/TestSupport.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"

namespace vl_test_ConfigManagerTest {
namespace {

using namespace Zolva;
using Manager::CConfigManager;
using Manager::IConfigManager;
using LocalTest::TempDir;
using LocalTest::readFile;
using LocalTest::writeFile;
using LocalTest::fileExists;

struct ManagerDeleter
{
    void operator()(CConfigManager* m) const { m->destroy(); }
};
using ManagerPtr = std::unique_ptr<CConfigManager, ManagerDeleter>;

class ConfigManagerTest : public ::testing::Test
{
protected:
    ManagerPtr load(bool expected = true)
    {
        ManagerPtr m(new CConfigManager());
        Json::Value params;
        params["FirstPath"] = dir.path();
        EXPECT_EQ(m->config(params), expected);
        return m;
    }

    static bool set(CConfigManager& m, const char* name, const Json::Value& table,
                    int options = IConfigManager::localCaller)
    {
        return m.setConfig(name, table, options, IConfigManager::defaultFlags);
    }

    std::string path() const { return dir.file("config1"); }

    TempDir dir;
};

// Observer that counts its calls and remembers the last table.
struct Recorder
{
    void onChange(const Json::Value& table, int& options)
    {
        ++calls;
        last = table;
        lastOptions = options;
    }
    IConfigManager::Proc proc() { return IConfigManager::Proc(&Recorder::onChange, this); }

    std::atomic<int> calls {0};
    Json::Value last;
    int lastOptions = 0;
};

Json::Value object(const char* key, const Json::Value& value)
{
    Json::Value v(Json::objectValue);
    v[key] = value;
    return v;
}

TEST_F(ConfigManagerTest, MissingFileStartsEmpty)
{
    ManagerPtr m = load();
    EXPECT_TRUE(fileExists(path()));
    Json::Value table = "untouched";
    EXPECT_TRUE(m->getConfig("DVRIP", table));
    EXPECT_TRUE(table.isNull());
    EXPECT_EQ(m->filePath(), path());
}

TEST_F(ConfigManagerTest, ConfigNeedsATextFirstPath)
{
    ManagerPtr m(new CConfigManager());
    Json::Value params;
    EXPECT_FALSE(m->config(params));
    params["FirstPath"] = 5;
    EXPECT_FALSE(m->config(params));
    EXPECT_FALSE(m->config(Json::Value("text")));
    // Nothing was loaded, so nothing can be saved.
    EXPECT_FALSE(set(*m, "A", 1));
}

TEST_F(ConfigManagerTest, SetConfigCases)
{
    const std::string name99(99, 'n');
    const std::string name100(100, 'n');
    struct Case {
        const char* what;
        const char* name;
        int options;
        Json::Value table;
        bool result;
        bool stored;
    } cases[] = {
        {"local caller stores", "Network", 0xffff, object("Port", 1), true, true},
        {"same table again", "Network", 0xffff, object("Port", 1), false, false},
        {"remote caller acknowledged", "Network", 0, object("Port", 2), true, false},
        {"other remote word", "Network", -1, object("Port", 3), true, false},
        {"changed table", "Network", 0xffff, object("Port", 4), true, true},
        {"99 characters", name99.c_str(), 0xffff, 7, true, true},
        {"100 characters", name100.c_str(), 0xffff, 8, false, false},
        {"empty name", "", 0xffff, 9, false, false},
        {"null name", nullptr, 0xffff, 10, false, false},
        {"null table stored", "Empty", 0xffff, Json::Value(), true, true},
        {"null table again", "Empty", 0xffff, Json::Value(), false, false},
    };
    ManagerPtr m = load();
    Recorder recorder;
    ASSERT_TRUE(m->attachProc("Network", recorder.proc()));
    for (const Case& c : cases) {
        Json::Value before;
        bool validName = c.name != nullptr && m->getConfig(c.name, before);
        const std::string fileBefore = readFile(path());
        const int callsBefore = recorder.calls;
        int options = c.options;

        EXPECT_EQ(m->setConfig(c.name, c.table, options, 256), c.result) << c.what;
        EXPECT_EQ(options, c.options) << c.what;

        if (!validName) {
            continue;
        }
        Json::Value after;
        ASSERT_TRUE(m->getConfig(c.name, after));
        if (c.stored) {
            EXPECT_EQ(after, c.table) << c.what;
            Json::Value onDisk;
            ASSERT_TRUE(Utils::jsonParse(readFile(path()), onDisk)) << c.what;
            EXPECT_TRUE(onDisk.isMember(c.name)) << c.what;
            EXPECT_EQ(onDisk[c.name], c.table) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
            EXPECT_EQ(readFile(path()), fileBefore) << c.what;
        }
        if (std::string(c.name) == "Network") {
            EXPECT_EQ(recorder.calls - callsBefore, c.stored ? 1 : 0) << c.what;
        }
    }
    Json::Value unused;
    EXPECT_FALSE(m->getConfig(name100.c_str(), unused));
}

TEST_F(ConfigManagerTest, FileIsCompactJsonThatOtherToolsRead)
{
    ManagerPtr m = load();
    Json::Value service(Json::objectValue);
    service["Name"] = "admin";
    service["SrvName"] = "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 \"quoted\" \\ /";
    Json::Value tasks(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
        Json::Value task(Json::objectValue);
        task["Enable"] = i != 1;
        task["Framerate"] = 25;
        task["Rect"] = Json::Value(Json::arrayValue);
        task["Rect"].append(0);
        task["Rect"].append(-1);
        task["Scale"] = 0.5;
        tasks.append(task);
    }
    ASSERT_TRUE(set(*m, "Service", service));
    ASSERT_TRUE(set(*m, "DevVideoIn", tasks));

    const std::string text = readFile(path());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";

    int rc = -1;
    std::string pretty = LocalTest::runCommand("python3 -m json.tool " + LocalTest::shellQuote(path()), &rc);
    ASSERT_EQ(rc, 0) << pretty;
    Json::Value reread;
    ASSERT_TRUE(Utils::jsonParse(pretty, reread));
    EXPECT_EQ(reread["Service"], service);
    EXPECT_EQ(reread["DevVideoIn"], tasks);

    // And a new store reads back what this one wrote.
    ManagerPtr again = load();
    Json::Value table;
    ASSERT_TRUE(again->getConfig("DevVideoIn", table));
    EXPECT_EQ(table, tasks);
}

TEST_F(ConfigManagerTest, DamagedFileIsKeptAndReplacedByNewWrites)
{
    const std::string damaged = "{\"Service\":{\"Name\":\"admin\",";
    writeFile(path(), damaged);
    ManagerPtr m = load(false);

    std::string kept = LocalTest::runCommand("ls " + LocalTest::shellQuote(dir.path()) + " | grep '^config1.bad-'");
    ASSERT_FALSE(kept.empty());
    kept.pop_back();
    EXPECT_EQ(readFile(dir.file(kept)), damaged);

    Json::Value table = 1;
    EXPECT_TRUE(m->getConfig("Service", table));
    EXPECT_TRUE(table.isNull());
    ASSERT_TRUE(set(*m, "Service", object("Name", "admin")));
    EXPECT_EQ(readFile(dir.file(kept)), damaged);
    EXPECT_EQ(readFile(path()), "{\"Service\":{\"Name\":\"admin\"}}\n");
}

TEST_F(ConfigManagerTest, WrongTypedTablesAreServedAsTheyAre)
{
    writeFile(path(), "{\"DevVideoIn\":5,\"Service\":\"x\",\"RemoteChannel\":{\"0\":1}}\n");
    ManagerPtr m = load();
    Json::Value table;
    ASSERT_TRUE(m->getConfig("DevVideoIn", table));
    EXPECT_EQ(table, Json::Value(5));
    ASSERT_TRUE(set(*m, "DevVideoIn", Json::Value(Json::arrayValue)));
    ASSERT_TRUE(m->getConfig("DevVideoIn", table));
    EXPECT_TRUE(table.isArray());
}

TEST_F(ConfigManagerTest, FailedSaveAnswersFalseAndKeepsTheTableInMemory)
{
    ManagerPtr m = load();
    ASSERT_TRUE(set(*m, "A", 1));
    // A directory in the temporary file's place makes every save fail.
    ASSERT_EQ(::mkdir(dir.file("config1.tmp").c_str(), 0700), 0);
    Recorder recorder;
    ASSERT_TRUE(m->attachProc("A", recorder.proc()));
    EXPECT_FALSE(set(*m, "A", 2));
    EXPECT_EQ(recorder.calls, 0);
    Json::Value table;
    ASSERT_TRUE(m->getConfig("A", table));
    EXPECT_EQ(table, Json::Value(2));
    EXPECT_EQ(readFile(path()), "{\"A\":1}\n");
    EXPECT_FALSE(m->saveFile());
}

TEST_F(ConfigManagerTest, ObserversPerTable)
{
    ManagerPtr m = load();
    Recorder videoIn, other;
    ASSERT_TRUE(m->attachProc("DevVideoIn", videoIn.proc()));
    EXPECT_FALSE(m->attachProc("DevVideoIn", videoIn.proc())) << "attached twice";
    ASSERT_TRUE(m->attachProc("Network", other.proc()));

    ASSERT_TRUE(set(*m, "DevVideoIn", 1));
    ASSERT_TRUE(set(*m, "DVRIP", 1));
    ASSERT_TRUE(set(*m, "DevVideoIn", 2));
    EXPECT_FALSE(set(*m, "DevVideoIn", 2));
    EXPECT_EQ(videoIn.calls, 2);
    EXPECT_EQ(videoIn.last, Json::Value(2));
    EXPECT_EQ(videoIn.lastOptions, IConfigManager::localCaller);
    EXPECT_EQ(other.calls, 0);

    EXPECT_TRUE(m->detachProc("DevVideoIn", videoIn.proc(), true));
    EXPECT_FALSE(m->detachProc("DevVideoIn", videoIn.proc(), true)) << "no longer attached";
    EXPECT_TRUE(m->detachProc("NoObservers", videoIn.proc(), false));
    ASSERT_TRUE(set(*m, "DevVideoIn", 3));
    EXPECT_EQ(videoIn.calls, 2);

    // Room for 20 observers per table.
    std::vector<std::unique_ptr<Recorder>> many;
    for (int i = 0; i < CConfigManager::observerCapacity; ++i) {
        many.push_back(std::make_unique<Recorder>());
        EXPECT_TRUE(m->attachProc("Full", many.back()->proc())) << i;
    }
    Recorder oneTooMany;
    EXPECT_FALSE(m->attachProc("Full", oneTooMany.proc()));
}

// An observer can write the options word it receives: the caller sees it.
TEST_F(ConfigManagerTest, ObserverAnswersThroughTheOptionsWord)
{
    struct Flagger
    {
        void onChange(const Json::Value&, int& options) { options |= 0x10000; }
    } flagger;
    ManagerPtr m = load();
    ASSERT_TRUE(m->attachProc("DVRIP", IConfigManager::Proc(&Flagger::onChange, &flagger)));
    int options = IConfigManager::localCaller;
    ASSERT_TRUE(m->setConfig("DVRIP", 1, options, 256));
    EXPECT_EQ(options, IConfigManager::localCaller | 0x10000);
}

// Observers run after the store lock is left: another thread can use the
// store while an observer runs, and the observer itself can change tables.
TEST_F(ConfigManagerTest, ObserversRunWithoutTheStoreLock)
{
    struct Observer
    {
        void onChange(const Json::Value& table, int&)
        {
            auto otherThread = std::async(std::launch::async, [this] {
                Json::Value v;
                int options = IConfigManager::localCaller;
                return m->getConfig("Other", v) && m->setConfig("Other", 7, options, 256);
            });
            otherFinished = otherThread.wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
                            otherThread.get();
            int options = IConfigManager::localCaller;
            nestedSet = m->setConfig("Nested", table, options, 256);
        }
        CConfigManager* m = nullptr;
        bool otherFinished = false;
        bool nestedSet = false;
    } observer;
    ManagerPtr m = load();
    observer.m = m.get();
    ASSERT_TRUE(m->attachProc("Watched", IConfigManager::Proc(&Observer::onChange, &observer)));
    ASSERT_TRUE(set(*m, "Watched", 42));
    EXPECT_TRUE(observer.otherFinished) << "the store was locked while the observer ran";
    EXPECT_TRUE(observer.nestedSet);
    Json::Value v;
    ASSERT_TRUE(m->getConfig("Nested", v));
    EXPECT_EQ(v, Json::Value(42));
}

TEST_F(ConfigManagerTest, ConcurrentWritersLeaveEveryTableOnDisk)
{
    ManagerPtr m = load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&m, t] {
            for (int i = 0; i < 25; ++i) {
                int options = IConfigManager::localCaller;
                m->setConfig(("T" + std::to_string(t)).c_str(), i, options, 256);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    Json::Value onDisk;
    ASSERT_TRUE(Utils::jsonParse(readFile(path()), onDisk));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(onDisk["T" + std::to_string(t)], Json::Value(24));
    }
}

TEST_F(ConfigManagerTest, UnimplementedOperations)
{
    ManagerPtr m = load();
    Json::Value names = "untouched";
    EXPECT_TRUE(m->getMemberNames("DVRIP", names));
    EXPECT_EQ(names, Json::Value("untouched"));

    Infra::setLastError(0);
    Json::Value table = "untouched";
    EXPECT_FALSE(m->getDefault("DVRIP", table));
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
    EXPECT_EQ(table, Json::Value("untouched"));

    Infra::setLastError(0);
    EXPECT_FALSE(m->attach("DVRIP", IConfigManager::ChangeProc()));
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
    Infra::setLastError(0);
    EXPECT_FALSE(m->detach("DVRIP", IConfigManager::ChangeProc(), 0));
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
}

using ConfigManagerLookup = LocalTest::LocalDeviceFixture;

TEST_F(ConfigManagerLookup, OneObjectForTheProcess)
{
    Component::TComPtr<IConfigManager> a = configManager();
    Component::TComPtr<IConfigManager> b = configManager();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    Infra::CVersion version = a->getVersion();
    EXPECT_STREQ(version.name, "CConfigManager");
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.revision, 0);
}

} // namespace
} // namespace vl_test_ConfigManagerTest
