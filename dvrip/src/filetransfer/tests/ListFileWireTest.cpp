// List upload (0xD1) and download (0xD2) on the real DVRIP service after a
// real login, with an independent Python client and a record updater of the
// test's own: the bytes that reach the loader, the load results, the one
// upload of the process and who may free it, paths kept to the list folder,
// and a download's chunks, stop and a peer that does not read.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dvrip/src/filetransfer/IRecordUpdater.h"
#include "dvrip/src/filetransfer/CmdsDownloadFile.h"
#include "dvrip/src/filetransfer/CmdsTransmitFile.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_ListFileWireTest {

using DVRIPTest::waitFor;

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FakeUpdater : public DVRIPTest::TFake<Manager::IRecordUpdater> {
public:
    bool importFile(const char* path, const char*, const char*, int&) override
    {
        {
            Infra::CGuard guard(lock);
            imported.push_back(readFile(path));
        }
        if (importError != 0)
            Infra::setLastError(importError);
        return importError == 0;
    }
    bool exportFile(const char* path, const char*, const char*, int&) override
    {
        {
            Infra::CGuard guard(lock);
            exportPath = path;
        }
        while (holdExport && !release)
            ::usleep(1000);
        if (exportSize < 0) {
            Infra::setLastError(0x11010001);
            return false;
        }
        std::ofstream out(path, std::ios::binary);
        for (long i = 0; i < exportSize; ++i)
            out.put(static_cast<char>(i % 251));
        return true;
    }
    bool stopFileImport() override { return true; }
    bool stopFileExport() override
    {
        release = true;
        return true;
    }
    std::string lastExportPath()
    {
        Infra::CGuard guard(lock);
        return exportPath;
    }

    Infra::CMutex lock;
    std::vector<std::string> imported;
    std::string exportPath;
    unsigned importError = 0;
    long exportSize = -1;
    std::atomic<bool> holdExport{false};
    std::atomic<bool> release{false};
};

class ListFileWireTest : public AdminWireFixture {
protected:
    void SetUp() override
    {
        start();
        m_factory = std::make_unique<DVRIPTest::TFakeNamedFactory<Manager::IRecordUpdater>>(&m_updater);
    }
    void TearDown() override
    {
        AdminWireFixture::TearDown();
        m_factory.reset();
    }
    static std::string listPath(const std::string& kind) { return "/var/tmp/" + kind + ".CSV"; }

    FakeUpdater m_updater;
    std::unique_ptr<DVRIPTest::TFakeNamedFactory<Manager::IRecordUpdater>> m_factory;
};

TEST_F(ListFileWireTest, UploadInPiecesIsLoadedAndEachResultAnswered)
{
    struct Case {
        unsigned error;
        int result;
    } cases[] = {{0, 16}, {0x11010024, 16}, {0x11010020, 17}, {0x11010001, 18}};
    const std::string kind = listKind();
    for (const Case& c : cases) {
        m_updater.importError = c.error;
        runAdmin("upload " + kind + " " + std::to_string(c.result));
        EXPECT_FALSE(exists(listPath(kind)));
    }
    EXPECT_EQ(m_updater.imported, std::vector<std::string>(4, "0123456789"));
    EXPECT_EQ(m_factory->lastName, "TrafficRedList");
    EXPECT_FALSE(CmdsTransmitFile::uploadBusy());
}

TEST_F(ListFileWireTest, IncompleteUploadIsNotLoaded)
{
    const std::string kind = listKind();
    runAdmin("upload_short " + kind);
    EXPECT_TRUE(m_updater.imported.empty());
    EXPECT_FALSE(exists(listPath(kind)));
}

TEST_F(ListFileWireTest, WriteFailureEndsTheUploadUnloaded)
{
    // Files of this process may not pass 5 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit{5, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string kind = listKind();
    runAdmin("upload_writefail " + kind);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(m_updater.imported.empty());
    EXPECT_FALSE(exists(listPath(kind)));
}

TEST_F(ListFileWireTest, OnlyTheOwnerFreesTheUpload)
{
    const std::string kind = listKind();
    runAdmin("upload_lock " + kind);
    EXPECT_TRUE(waitFor([] { return !CmdsTransmitFile::uploadBusy(); }));
    EXPECT_FALSE(exists(listPath(kind)));
}

TEST_F(ListFileWireTest, TypesThatLeaveTheFolderAreRefused)
{
    const std::string kind = listKind();
    runAdmin("upload_paths " + kind);
    EXPECT_FALSE(exists("/var/WhiteListEsc.CSV"));
    // The accepted upload that its connection left is gone with it.
    EXPECT_TRUE(waitFor([&] { return !exists(listPath(kind)); }));
}

TEST_F(ListFileWireTest, PlantedLinkIsNotFollowed)
{
    const std::string kind = listKind();
    const std::string target = m_dir.path + "/target";
    m_dir.write("target", "keep");
    ASSERT_EQ(::symlink(target.c_str(), listPath(kind).c_str()), 0);
    runAdmin("upload " + kind + " 16");
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_EQ(m_updater.imported, std::vector<std::string>{"0123456789"});
    EXPECT_FALSE(exists(listPath(kind)));
}

TEST_F(ListFileWireTest, DownloadInChunksThenTheFileGoes)
{
    m_updater.exportSize = 2500;
    runAdmin("download " + listKind());
    EXPECT_EQ(m_factory->lastName, "TrafficRedList");
    EXPECT_TRUE(waitFor([this] { return !exists(m_updater.lastExportPath()); }));
}

TEST_F(ListFileWireTest, DownloadRefusalsAndAFailedExport)
{
    runAdmin("download_refusals " + listKind());
    EXPECT_TRUE(waitFor([this] { return !m_updater.lastExportPath().empty(); }));
    EXPECT_EQ(m_updater.lastExportPath().compare(0, 16, "/var/tmp/export_"), 0) << m_updater.lastExportPath();
}

TEST_F(ListFileWireTest, StopDuringTheExportSendsNoChunk)
{
    m_updater.exportSize = 5000;
    m_updater.holdExport = true;
    runAdmin("download_stop " + listKind(), {{"stopped", [this] { m_updater.release = true; }}});
    EXPECT_TRUE(waitFor([this] { return !exists(m_updater.lastExportPath()); }));
}

TEST_F(ListFileWireTest, PeerThatStopsReadingIsNotToldOfUnsentBytes)
{
    m_updater.exportSize = 8 << 20;
    CmdsDownloadFile::setSendWait(300);
    runAdmin("download_stall " + listKind(), {{"stalled", [this] {
                                                   // The transfer gave up: its file is gone.
                                                   EXPECT_TRUE(waitFor([this] {
                                                       std::string path = m_updater.lastExportPath();
                                                       return !path.empty() && !exists(path);
                                                   }));
                                               }}});
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
