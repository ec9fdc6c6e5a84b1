#include "infra/infra3/SystemCall.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace vl_test_SystemCallTest {
namespace {

using Zolva::Infra::systemCall;

class SystemCallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    bool exists(const std::string& name) const
    {
        struct stat st;
        return ::stat((dir + "/" + name).c_str(), &st) == 0;
    }

    Zolva::TestSupport::CTempDir tmp{"syscall"};
    const std::string dir = tmp.path();
};

TEST_F(SystemCallTest, LengthLimit)
{
    EXPECT_EQ(systemCall(nullptr), 1);
    std::string prefix = "touch " + dir + "/";
    std::string name259(259 - prefix.size(), 'a');
    std::string name260(260 - prefix.size(), 'b');
    EXPECT_EQ(systemCall((prefix + name260).c_str()), -1);
    EXPECT_FALSE(exists(name260));
    EXPECT_EQ(systemCall((prefix + name259).c_str()), 0); // waits for it
    EXPECT_TRUE(exists(name259));
}

TEST_F(SystemCallTest, NoShellIsInvolved)
{
    // Shell syntax reaches the program as plain text.
    EXPECT_EQ(systemCall(("touch " + dir + "/$(id) " + dir + "/x;y").c_str()), 0);
    EXPECT_TRUE(exists("$(id)"));
    EXPECT_TRUE(exists("x;y"));
    EXPECT_EQ(systemCall(("touch \"" + dir + "/with space\"").c_str()), 0);
    EXPECT_TRUE(exists("with space"));

    EXPECT_EQ(systemCall("no-such-program-here --help"), -1);
    EXPECT_EQ(systemCall("   "), -1);
    EXPECT_EQ(systemCall("false"), 0); // the exit code is not looked at
}

TEST_F(SystemCallTest, ChildInheritsNoDescriptors)
{
    int fd = ::open((dir + "/open").c_str(), O_CREAT | O_RDWR, 0600); // no close-on-exec
    ASSERT_GE(fd, 3);
    std::string script = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] || touch " + dir + "/closed";
    EXPECT_EQ(systemCall(("sh -c \"" + script + "\"").c_str()), 0);
    EXPECT_TRUE(exists("closed"));
    ::close(fd);
}

} // namespace
} // namespace vl_test_SystemCallTest
