#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/system/InstanceMarker.h"
#include "tests/support/TestSupport.h"

namespace vl_test_InstanceMarkerTest {

using Zolva::Platform::CInstanceMarker;

namespace {

class InstanceMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.empty());
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    Zolva::TestSupport::CTempDir m_tmp{"vl_marker_"};
    const std::string m_dir = m_tmp.path();
};

TEST_F(InstanceMarkerTest, SecondHolderIsRefusedUntilTheFirstReleases)
{
    CInstanceMarker first("Vellicor");
    CInstanceMarker second("Vellicor");
    CInstanceMarker launcher("Vistrel");
    EXPECT_EQ(CInstanceMarker::pathFor("Vellicor"), m_dir + "/Vellicor.lock");
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()) << "taking it again is not a conflict";
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(launcher.acquire()) << "the two programs' markers are independent";
    first.release();
    EXPECT_TRUE(second.acquire());
    struct stat st;
    ASSERT_EQ(stat((m_dir + "/Vellicor.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceMarkerTest, MarkerOfAKilledHolderDoesNotBlock)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CInstanceMarker held("Vellicor");
        const char ok = held.acquire() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    CInstanceMarker mine("Vellicor");
    EXPECT_FALSE(mine.acquire()) << "held by the child";
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(mine.acquire()) << "the kernel dropped the dead holder's lock";
    close(ready[0]);
    close(ready[1]);
}

TEST_F(InstanceMarkerTest, LinkInPlaceOfTheMarkerIsNotFollowed)
{
    const std::string target = m_dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), (m_dir + "/Vellicor.lock").c_str()), 0);
    CInstanceMarker marker("Vellicor");
    EXPECT_FALSE(marker.acquire());
    struct stat st;
    EXPECT_NE(stat(target.c_str(), &st), 0) << "nothing was created through the link";
}

} // namespace

} // namespace vl_test_InstanceMarkerTest
