#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "infra/infra3/Error.h"

namespace vl_test_ErrorTest {

using namespace Zolva::Infra;

TEST(ErrorTest, LastErrorIsPerThread)
{
    EXPECT_EQ(getLastError(), 0u);
    EXPECT_TRUE(setLastError(0x10030001u));
    unsigned int seenA = 1, seenB = 1, afterA = 0;
    std::thread a([&] {
        seenA = getLastError();
        setLastError(0xFFFFFFFFu);
        afterA = getLastError();
    });
    std::thread b([&] {
        setLastError(0x1000000Eu);
        seenB = getLastError();
    });
    a.join();
    b.join();
    EXPECT_EQ(seenA, 0u); // a new thread starts without an error
    EXPECT_EQ(afterA, 0xFFFFFFFFu);
    EXPECT_EQ(seenB, 0x1000000Eu);
    EXPECT_EQ(getLastError(), 0x10030001u);
}

TEST(ErrorTest, MessageRegistry)
{
    registerErrorMessage(0x10070001, "Invalid request");
    registerErrorMessage(0x10070002, static_cast<const char*>(nullptr));
    registerErrorMessage(0x10070003, "first");
    registerErrorMessage(0x10070003, std::string("second"));
    registerErrorMessage(-1, "negative code");

    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0x10070001, "Invalid request"},
        {0x10070002, ""},
        {0x10070003, "second"},
        {-1, "negative code"},
        {0x10079999, ""},
    };
    for (const Case& c : cases) {
        const char* text = getErrorMessage(c.code);
        ASSERT_NE(text, nullptr) << std::hex << c.code;
        EXPECT_STREQ(text, c.text) << std::hex << c.code;
        EXPECT_EQ(getErrorMessageString(c.code), c.text) << std::hex << c.code;
    }
}

} // namespace vl_test_ErrorTest
