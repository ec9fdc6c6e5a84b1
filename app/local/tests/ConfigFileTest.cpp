#include "app/local/ConfigFile.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/local/tests/TestSupport.h"
#include "infra/utils/JsonRead.h"

namespace vl_test_ConfigFileTest {

using Zolva::LocalTest::TempDir;
using Zolva::LocalTest::fileExists;
using Zolva::LocalTest::readFile;
using Zolva::LocalTest::writeFile;
using Zolva::Manager::CConfigFile;
using Zolva::Manager::ConfigFileLoad;

namespace {

std::string listDir(const TempDir& dir)
{
    return Zolva::LocalTest::runCommand("ls -A " + Zolva::LocalTest::shellQuote(dir.path()));
}

} // namespace

TEST(ConfigFile, MissingFileIsCreatedEmpty)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    ConfigFileLoad r = CConfigFile::load(path);
    EXPECT_EQ(r.result, ConfigFileLoad::empty);
    EXPECT_TRUE(r.tables.isNull());
    ASSERT_TRUE(fileExists(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the file holds the user's password";

    writeFile(path, " \r\n\t");
    EXPECT_EQ(CConfigFile::load(path).result, ConfigFileLoad::empty);
}

TEST(ConfigFile, DamagedFilesAreKeptAsideUntouched)
{
    // Each of these must not be overwritten by the defaults written after
    // the failed load.
    const char* damaged[] = {
        "{\"Service\": {\"Name\": \"admin\"",  // cut short
        "[1, 2, 3]",                          // valid JSON, not a table object
        "\"text\"",
        "garbage",
    };
    for (const char* text : damaged) {
        TempDir dir;
        const std::string path = dir.file("config1");
        writeFile(path, text);
        ConfigFileLoad r = CConfigFile::load(path);
        EXPECT_EQ(r.result, ConfigFileLoad::unparsable) << text;
        EXPECT_FALSE(r.error.empty()) << text;
        ASSERT_FALSE(r.keptAsidePath.empty()) << text;
        EXPECT_EQ(r.keptAsidePath.rfind(path + ".bad-", 0), 0u) << r.keptAsidePath;
        EXPECT_EQ(readFile(r.keptAsidePath), text);
        EXPECT_FALSE(fileExists(path)) << text;
    }
}

TEST(ConfigFile, SecondDamagedFileDoesNotReplaceTheFirstCopy)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    writeFile(path, "first{");
    std::string first = CConfigFile::load(path).keptAsidePath;
    writeFile(path, "second{");
    std::string second = CConfigFile::load(path).keptAsidePath;
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "first{");
    EXPECT_EQ(readFile(second), "second{");
}

TEST(ConfigFile, OversizedFileIsNotReadButKept)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    {
        std::string big = "{\"A\":\"" + std::string(CConfigFile::maxFileSize, 'x') + "\"}";
        writeFile(path, big);
    }
    ConfigFileLoad r = CConfigFile::load(path);
    EXPECT_EQ(r.result, ConfigFileLoad::unparsable);
    EXPECT_FALSE(r.keptAsidePath.empty());
}

TEST(ConfigFile, SymbolicLinkIsNotFollowed)
{
    TempDir dir;
    writeFile(dir.file("elsewhere"), "{}");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("config1").c_str()), 0);
    EXPECT_EQ(CConfigFile::load(dir.file("config1")).result, ConfigFileLoad::openFailed);
}

TEST(ConfigFile, SaveReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    writeFile(path, "{\"Old\":1}\n");
    std::string error;
    ASSERT_TRUE(CConfigFile::save(path, "{\"New\":2}\n", &error)) << error;
    EXPECT_EQ(readFile(path), "{\"New\":2}\n");
    EXPECT_EQ(listDir(dir), "config1\n");

    ConfigFileLoad r = CConfigFile::load(path);
    ASSERT_EQ(r.result, ConfigFileLoad::loaded);
    EXPECT_EQ(r.tables["New"].asInt(), 2);
}

TEST(ConfigFile, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    writeFile(path, "{\"Old\":1}\n");
    // A directory in the temporary file's place makes the save fail before
    // anything reaches config1.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0700), 0);
    std::string error;
    EXPECT_FALSE(CConfigFile::save(path, "{\"New\":2}\n", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(path), "{\"Old\":1}\n");
}

TEST(ConfigFile, ShortWriteIsAnError)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    writeFile(path, "{\"Old\":1}\n");
    // Save in a child whose file size limit is below the text size: the
    // write comes up short there and the save must fail.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
            _exit(2);
        }
        bool saved = CConfigFile::save(path, "{\"New\":\"" + std::string(8192, 'x') + "\"}\n");
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), "{\"Old\":1}\n");
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

TEST(ConfigFile, KilledWriterLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("config1");
    // Two large versions so that each save takes a while.
    Json::Value a(Json::objectValue), b(Json::objectValue);
    for (int i = 0; i < 20000; ++i) {
        a["Table" + std::to_string(i)]["Value"] = std::string(100, 'a');
        b["Table" + std::to_string(i)]["Value"] = std::string(100, 'b');
    }
    const std::string textA = Zolva::Utils::jsonWriteCompact(a);
    const std::string textB = Zolva::Utils::jsonWriteCompact(b);
    ASSERT_TRUE(CConfigFile::save(path, textA));

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (unsigned n = 0;; ++n) {
            CConfigFile::save(path, (n & 1) ? textA : textB);
        }
    }
    // Kill the writer while a save is in progress (its temporary file is
    // there).
    bool sawTemporary = false;
    for (int round = 0; round < 6000 && !sawTemporary; ++round) {
        sawTemporary = fileExists(path + ".tmp");
        if (!sawTemporary) {
            ::usleep(5000);
        }
    }
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(sawTemporary) << "the writer never got going";
    int status = 0;
    ::waitpid(pid, &status, 0);

    const std::string text = readFile(path);
    EXPECT_TRUE(text == textA || text == textB) << "size " << text.size();
    ConfigFileLoad r = CConfigFile::load(path);
    EXPECT_EQ(r.result, ConfigFileLoad::loaded);
}

} // namespace vl_test_ConfigFileTest
