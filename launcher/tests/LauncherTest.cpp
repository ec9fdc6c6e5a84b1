// The launcher program itself, run in a folder of its own against a
// stand-in "Vellicor" script whose every start is counted and whose ends
// are set by the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "launcher/Launcher.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace vl_test_LauncherTest {

namespace {

const std::string kGuard = std::string(VL_BINARY_DIR) + "/launcher/VellicorGuard";

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t countLines(const std::string& path)
{
    const std::string text = readFile(path);
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.empty());
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }

    void TearDown() override
    {
        for (pid_t pid : m_started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // A stand-in left running by a failed test: each start noted its pid.
        std::istringstream starts(readFile(m_dir + "/starts"));
        std::string line;
        while (std::getline(starts, line)) {
            const pid_t pid = pid_t(std::atoi(line.c_str()));
            // Only while that pid is still the stand-in of this folder.
            if (pid > 0 && readFile("/proc/" + std::to_string(pid) + "/cmdline").find(m_dir) != std::string::npos)
                kill(pid, SIGKILL);
        }
    }

    // The stand-in: appends its start to "starts" with its argv[0] and
    // folder, then ends as the next line of "ends" says (a number: that
    // exit status; "kill": SIGKILL; "wait": runs until signalled, exit 0 on
    // SIGTERM), the last line repeating.
    void writeProgram(const std::string& ends, mode_t mode = 0755)
    {
        std::ofstream(m_dir + "/ends") << ends;
        const std::string path = m_dir + "/Vellicor";
        std::ofstream(path) << "#!/bin/sh\n"
                               "cd '" + m_dir + "' || exit 99\n"
                               "echo \"$$ $(pwd)\" >> starts\n"
                               "n=$(wc -l < starts)\n"
                               "total=$(wc -l < ends)\n"
                               "[ \"$n\" -gt \"$total\" ] && n=$total\n"
                               "what=$(sed -n \"${n}p\" ends)\n"
                               "case \"$what\" in\n"
                               "  kill) kill -9 $$ ;;\n"
                               "  wait) trap 'exit 0' TERM; while :; do sleep 0.1; done ;;\n"
                               "  *) exit \"$what\" ;;\n"
                               "esac\n";
        chmod(path.c_str(), mode);
    }

    pid_t startGuard()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        char* args[] = {const_cast<char*>("VellicorGuard"), nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, kGuard.c_str(), &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        if (rc == 0)
            m_started.push_back(pid);
        return pid;
    }

    // The launcher's exit status, or -1 when it did not end within the
    // time limit (generous: a loaded machine).
    int waitGuard(pid_t pid, int seconds = 60)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    bool waitForStarts(size_t n, int seconds = 60)
    {
        return Zolva::TestSupport::waitFor([&] { return countLines(m_dir + "/starts") >= n; },
                                           std::chrono::seconds(seconds));
    }

    Zolva::TestSupport::CTempDir m_tmp{"vl_guard_"};
    const std::string m_dir = m_tmp.path();
    std::vector<pid_t> m_started;
};

TEST_F(LauncherTest, NormalEndOfTheProgramEndsTheLauncherWithOne)
{
    writeProgram("0\n");
    const pid_t guard = startGuard();
    EXPECT_EQ(waitGuard(guard), 1);
    EXPECT_EQ(countLines(m_dir + "/starts"), 1u);
    // Started from the launcher's folder.
    EXPECT_NE(readFile(m_dir + "/starts").find(" " + m_dir + "\n"), std::string::npos);
}

TEST_F(LauncherTest, AbnormalEndsAreRestartedUntilANormalOne)
{
    // A failure status, a kill, a crash status, then a normal end.
    writeProgram("3\nkill\n139\n0\n");
    const pid_t guard = startGuard();
    EXPECT_EQ(waitGuard(guard, 120), 1);
    EXPECT_EQ(countLines(m_dir + "/starts"), 4u);
}

TEST_F(LauncherTest, ProgramKilledFromOutsideIsRestarted)
{
    writeProgram("wait\n");
    const pid_t guard = startGuard();
    ASSERT_TRUE(waitForStarts(1));
    pid_t first = 0;
    std::istringstream(readFile(m_dir + "/starts")) >> first;
    ASSERT_GT(first, 0);
    kill(first, SIGKILL);
    ASSERT_TRUE(waitForStarts(2)) << "started again after the kill";
    // A stop request is passed on: the program ends normally, and so does
    // the launcher, without another start.
    kill(guard, SIGTERM);
    EXPECT_EQ(waitGuard(guard), 1);
    EXPECT_EQ(countLines(m_dir + "/starts"), 2u);
}

TEST_F(LauncherTest, SecondLauncherIsRefused)
{
    writeProgram("wait\n");
    const pid_t first = startGuard();
    ASSERT_TRUE(waitForStarts(1));
    const pid_t second = startGuard();
    EXPECT_EQ(waitGuard(second), 255) << "-1 as an exit status";
    EXPECT_EQ(countLines(m_dir + "/starts"), 1u);
    kill(first, SIGTERM);
    EXPECT_EQ(waitGuard(first), 1);
}

TEST_F(LauncherTest, MissingProgramIsWaitedFor)
{
    const pid_t guard = startGuard();
    // The launcher polls; once the program appears it is started.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    ASSERT_EQ(waitpid(guard, &status, WNOHANG), 0) << "still waiting for the program";
    writeProgram("0\n");
    EXPECT_EQ(waitGuard(guard), 1);
    EXPECT_EQ(countLines(m_dir + "/starts"), 1u);
}

TEST_F(LauncherTest, ProgramThatCannotStartEndsTheLauncher)
{
    writeProgram("0\n", 0644);
    const pid_t guard = startGuard();
    EXPECT_EQ(waitGuard(guard), 255);
    EXPECT_EQ(countLines(m_dir + "/starts"), 0u);
}

TEST(LauncherPath, ProgramIsTheOneInTheCurrentFolder)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(Zolva::Launcher::CLauncher().program(), std::string(here) + "/Vellicor");
    EXPECT_FALSE(Zolva::Launcher::refreshTrayArea());
}

} // namespace

} // namespace vl_test_LauncherTest
