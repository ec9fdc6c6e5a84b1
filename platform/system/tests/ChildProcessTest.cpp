#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/system/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ChildProcessTest {

using namespace Zolva::Platform;

namespace {

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    Zolva::TestSupport::CTempDir m_tmp{"vl_child_"};
    const std::string m_dir = m_tmp.path();
};

TEST_F(ChildProcessTest, EndsAreTold)
{
    struct Case {
        const char* body;
        bool exited;
        int code;
        int signal;
        bool normal;
    } cases[] = {
        {"exit 0", true, 0, 0, true},
        {"exit 3", true, 3, 0, false},
        {"exit 255", true, 255, 0, false},
        {"kill -9 $$", false, 0, 9, false},
        {"kill -11 $$", false, 0, 11, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = script("p" + std::to_string(n++), c.body);
        const pid_t pid = spawnProgram(path, "Vellicor");
        ASSERT_GT(pid, 0) << c.body;
        ChildEnd end;
        ASSERT_TRUE(waitProgram(pid, end)) << c.body;
        EXPECT_EQ(end.exited, c.exited) << c.body;
        EXPECT_EQ(end.code, c.code) << c.body;
        EXPECT_EQ(end.signal, c.signal) << c.body;
        EXPECT_EQ(end.normal(), c.normal) << c.body;
    }
}

TEST_F(ChildProcessTest, ChildRunsInTheCallersFolder)
{
    const std::string path = script("show", "pwd > \"$OUT\"");
    const std::string out = m_dir + "/out.txt";
    setenv("OUT", out.c_str(), 1);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const pid_t pid = spawnProgram(path, "Vellicor");
    ASSERT_GT(pid, 0);
    ChildEnd end;
    ASSERT_TRUE(waitProgram(pid, end));
    std::string line;
    std::getline(std::ifstream(out), line);
    EXPECT_EQ(line, here);
}

TEST_F(ChildProcessTest, OnlyAbsoluteExistingProgramsStart)
{
    EXPECT_EQ(spawnProgram("Vellicor", "Vellicor"), -1) << "never a PATH search";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(spawnProgram(m_dir + "/missing", "Vellicor"), -1);
    EXPECT_FALSE(isExecutableFile(m_dir + "/missing"));
    EXPECT_FALSE(isExecutableFile(m_dir)) << "a folder is not a program";
    const std::string path = script("ok", "exit 0");
    EXPECT_TRUE(isExecutableFile(path));
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(isExecutableFile(path));
    ChildEnd end;
    EXPECT_FALSE(waitProgram(1, end)) << "not our child";
}

} // namespace

} // namespace vl_test_ChildProcessTest
