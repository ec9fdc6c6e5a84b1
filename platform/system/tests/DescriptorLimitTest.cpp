#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/system/DescriptorLimit.h"

namespace vl_test_DescriptorLimitTest {

using Zolva::Platform::raiseDescriptorLimit;

// From a soft limit below the hard one, and from one already at it: the
// soft limit ends at the hard one, which stays as it was.
TEST(DescriptorLimitTest, SoftLimitIsRaisedToTheHardOne)
{
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 64)
        GTEST_SKIP() << "hard descriptor limit " << original.rlim_max;
    for (rlim_t soft : {rlim_t(32), original.rlim_max}) {
        rlimit lowered = original;
        lowered.rlim_cur = soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0) << soft;
        EXPECT_EQ(raiseDescriptorLimit(), uint64_t(original.rlim_max)) << "from " << soft;
        rlimit now{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(now.rlim_cur, original.rlim_max) << "from " << soft;
        EXPECT_EQ(now.rlim_max, original.rlim_max);
    }
    ::setrlimit(RLIMIT_NOFILE, &original);
}

} // namespace vl_test_DescriptorLimitTest
