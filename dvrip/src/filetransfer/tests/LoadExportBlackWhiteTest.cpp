#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/filetransfer/IRecordUpdater.h"
#include "dvrip/src/filetransfer/LoadExportBlackWhite.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LoadExportBlackWhiteTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeNamedFactory;
using DVRIPTest::waitFor;

class FakeUpdater : public TFake<Manager::IRecordUpdater> {
public:
    bool importFile(const char* path, const char* format, const char* charset, int& value) override
    {
        return run("import", path, format, charset);
    }
    bool exportFile(const char* path, const char* format, const char* charset, int& value) override
    {
        return run("export", path, format, charset);
    }
    bool stopFileImport() override
    {
        stops.push_back("import");
        release = true;
        return true;
    }
    bool stopFileExport() override
    {
        stops.push_back("export");
        release = true;
        return true;
    }

    bool run(const char* what, const char* path, const char* format, const char* charset)
    {
        {
            Infra::CGuard guard(lock);
            calls.push_back(std::string(what) + " " + path + " " + format + " " + charset);
        }
        running = true;
        while (block && !release) {
            ::usleep(1000);
        }
        if (!succeed) {
            Infra::setLastError(error);
        }
        return succeed;
    }

    Infra::CMutex lock;
    std::vector<std::string> calls;
    std::vector<std::string> stops;
    bool succeed = true;
    unsigned int error = 0;
    std::atomic<bool> block{false};
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
};

struct Results {
    void onDone(int result)
    {
        Infra::CGuard guard(lock);
        values.push_back(result);
    }
    size_t count()
    {
        Infra::CGuard guard(lock);
        return values.size();
    }
    Infra::CMutex lock;
    std::vector<int> values;
};

class LoadExportTest : public ::testing::Test {
protected:
    void SetUp() override { Component::initComponentFramework(); }

    // Runs one operation to its end and answers the callback's result (-1
    // when it was not called).
    int runOnce(int fileType, int operation, const std::string& path)
    {
        Results results;
        {
            CLoadExportBlackWhite loader;
            if (!loader.start(fileType, operation, path,
                              CLoadExportBlackWhite::Proc(&Results::onDone, &results))) {
                return -2;
            }
            waitFor([&] { return loader.isThreadOver(); });
        }
        return results.values.empty() ? -1 : results.values[0];
    }
};

// Without a record-updater component every load reports 2 and every export 1.
TEST_F(LoadExportTest, WithoutComponentLoadsReport2AndExports1)
{
    EXPECT_EQ(runOnce(1, 1, "/var/tmp/BlackList.CSV"), 2);
    EXPECT_EQ(runOnce(2, 2, "/var/tmp/export_1_WhiteList.CSV"), 1);
}

TEST_F(LoadExportTest, ResultsFollowTheUpdatersErrors)
{
    FakeUpdater updater;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    struct Case {
        int operation;
        bool succeed;
        unsigned int error;
        int expected;
    } cases[] = {
        {1, true, 0, 0},
        {1, false, 0x11010024, 0},
        {1, false, 0x11010020, 1},
        {1, false, 0x11010025, 1},
        {1, false, 0x11010021, 2},
        {2, true, 0, 0},
        {2, false, 0x11010020, 1},
    };
    for (const Case& c : cases) {
        updater.succeed = c.succeed;
        updater.error = c.error;
        EXPECT_EQ(runOnce(2, c.operation, "/var/tmp/WhiteList.CSV"), c.expected) << c.operation << " " << c.error;
        EXPECT_EQ(factory.lastName, "TrafficRedList");
    }
    EXPECT_EQ(updater.calls.front(), "import /var/tmp/WhiteList.CSV CSV GB2312");
    EXPECT_EQ(updater.calls.back(), "export /var/tmp/WhiteList.CSV CSV GB2312");
}

// Unknown types fall back to the black list and to an export.
TEST_F(LoadExportTest, DefaultsForUnknownTypes)
{
    FakeUpdater updater;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    EXPECT_EQ(runOnce(0, 7, "/var/tmp/x.CSV"), 0);
    EXPECT_EQ(factory.lastName, "TrafficBlackList");
    ASSERT_EQ(updater.calls.size(), 1u);
    EXPECT_EQ(updater.calls[0], "export /var/tmp/x.CSV CSV GB2312");
}

// A path that leaves the list folder fails without reaching the updater.
TEST_F(LoadExportTest, PathsOutsideTheListFolderFail)
{
    FakeUpdater updater;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    const char* bad[] = {"/var/tmp/../../etc/passwd", "/var/tmp/sub/BlackList.CSV", "/etc/BlackList.CSV",
                         "/var/tmp/", "/var/tmp/..", "BlackList.CSV", "/var/tmpx/BlackList.CSV"};
    for (const char* path : bad) {
        EXPECT_EQ(runOnce(1, 1, path), 2) << path;
        EXPECT_EQ(runOnce(1, 2, path), 1) << path;
    }
    EXPECT_TRUE(updater.calls.empty());
    EXPECT_TRUE(CLoadExportBlackWhite::isInFolder("/var/tmp/export_12_BlackList.CSV", "/var/tmp/"));
    EXPECT_TRUE(CLoadExportBlackWhite::isInFolder("/var/tmp/..BlackList.CSV", "/var/tmp/"));
}

TEST_F(LoadExportTest, EmptyPathEndsWithoutCallback)
{
    FakeUpdater updater;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    EXPECT_EQ(runOnce(1, 1, ""), -1);
    EXPECT_TRUE(updater.calls.empty());
}

TEST_F(LoadExportTest, EmptyCallbackIsAllowed)
{
    FakeUpdater updater;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    CLoadExportBlackWhite loader;
    ASSERT_TRUE(loader.start(1, 1, "/var/tmp/BlackList.CSV", CLoadExportBlackWhite::Proc()));
    EXPECT_TRUE(waitFor([&] { return loader.isThreadOver(); }));
    EXPECT_EQ(updater.calls.size(), 1u);
}

// Destroying the loader while its import runs stops the import and waits
// for the thread, which still reports its outcome.
TEST_F(LoadExportTest, DestructionStopsARunningImport)
{
    FakeUpdater updater;
    updater.block = true;
    TFakeNamedFactory<Manager::IRecordUpdater> factory(&updater);
    Results results;
    {
        CLoadExportBlackWhite loader;
        ASSERT_TRUE(loader.start(1, 1, "/var/tmp/BlackList.CSV", CLoadExportBlackWhite::Proc(&Results::onDone, &results)));
        ASSERT_TRUE(waitFor([&] { return updater.running.load(); }));
        // A second start while the first runs is refused.
        EXPECT_FALSE(loader.start(1, 2, "/var/tmp/x.CSV", CLoadExportBlackWhite::Proc()));
    }
    EXPECT_EQ(updater.stops, std::vector<std::string>{"import"});
    ASSERT_EQ(results.count(), 1u);
    EXPECT_EQ(results.values[0], 0);
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
