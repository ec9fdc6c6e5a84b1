#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"

using namespace Zolva::Infra;

namespace {

struct Capture {
    std::vector<std::string> lines;
    bool onText(const char* text)
    {
        lines.emplace_back(text);
        return true;
    }
};

class PrintLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPrintLevel(6);
        ASSERT_TRUE(attachPrint(listener()));
    }
    void TearDown() override
    {
        detachPrint(listener());
        setPrintLevel(3);
    }
    PrintListener listener() { return PrintListener(&Capture::onText, &capture); }
    std::string tid() { return "tid:" + std::to_string(CThread::getCurrentThreadID()) + " "; }
    // The time element varies; everything after it is checked exactly.
    void expectLine(size_t i, const std::string& afterTime)
    {
        ASSERT_LT(i, capture.lines.size());
        const std::string& line = capture.lines[i];
        ASSERT_TRUE(std::regex_search(line, std::regex("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\|"))) << line;
        EXPECT_EQ(line.substr(9), afterTime);
    }
    Capture capture;
};


TEST_F(PrintLogTest, PrefixesOfPrintLogAndLevelFunctions)
{
    EXPECT_GT(printLog(printLevelWarn, "Unknown", "/src/infra/infra3/Thread.cpp",
                       "Zolva::Infra::CThread::createThread", 123, "Unknown", "x=%d\n", 7), 0);
    printLog(printLevelInfo, "Mod", "C:\\dev\\win\\thread.cpp", "f", 9, "1.0", "info\n");
    printLog(printLevelError, "Mod", "a/b.cpp", "f", 0, nullptr, "no position\n");
    printLog(printLevelFatal, "M", "b.cpp", "g", 1, "v", "fatal\n");
    printError("e%s\n", "1");
    printWarn("w\n");
    printInfo("i\n");
    printTrace("t\n");
    printDebug("d\n");

    expectLine(0, "[Unknown] [ver:Unknown] warn Thread.cpp Zolva::Infra::CThread::createThread 123 " + tid() + "x=7\n");
    expectLine(1, "[Mod] [ver:1.0] info thread.cpp f 9 " + tid() + "info\n");
    expectLine(2, "[Mod] [ver:] error f " + tid() + "no position\n");
    expectLine(3, "[M] [ver:v] fatal b.cpp g 1 " + tid() + "fatal\n");
    expectLine(4, "[] [ver:] error  " + tid() + "e1\n");
    expectLine(5, "[] [ver:] warn   " + tid() + "w\n");
    expectLine(6, "[] [ver:] info   " + tid() + "i\n");
    expectLine(7, "[] [ver:] trace  " + tid() + "t\n");
    expectLine(8, "[] [ver:] debug  " + tid() + "d\n");
    EXPECT_EQ(capture.lines.size(), 9u);
}

TEST_F(PrintLogTest, ReturnsCharacterCount)
{
    const int n = printWarn("abc\n");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(n, static_cast<int>(capture.lines[0].size()));
}

TEST_F(PrintLogTest, LevelFiltering)
{
    setPrintLevel(3);
    EXPECT_GT(printWarn("w\n"), 0);
    EXPECT_EQ(printInfo("i\n"), 0);
    EXPECT_EQ(printLog(printLevelDebug, "M", "f.cpp", "f", 1, "v", "d\n"), 0);
    EXPECT_EQ(capture.lines.size(), 1u);

    setPrintLevel(0);
    EXPECT_EQ(printError("e\n"), 0);
    EXPECT_EQ(printLog(printLevelFatal, "M", "f.cpp", "f", 1, "v", "x\n"), 0);
    EXPECT_EQ(ZOLVA_PRINT(printLevelFatal, "M", "v", "x\n"), 0);
    EXPECT_EQ(capture.lines.size(), 1u);
}

TEST_F(PrintLogTest, MessageWithoutNewlineContinuesTheLine)
{
    printWarn("part one, ");
    setPrintLevel(3);
    printInfo("filtered: leaves the line open\n");
    printWarn("part two\n");
    printWarn("next\n");
    ASSERT_EQ(capture.lines.size(), 3u);
    expectLine(0, "[] [ver:] warn   " + tid() + "part one, ");
    EXPECT_EQ(capture.lines[1], "part two\n");
    expectLine(2, "[] [ver:] warn   " + tid() + "next\n");
}

TEST_F(PrintLogTest, LongMessageIsCutAndEndsItsLine)
{
    const std::string big(20000, 'x');
    const int n = printWarn("%s", big.c_str());
    EXPECT_EQ(n, 8191);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].size(), 8191u);
    printWarn("after\n");
    ASSERT_EQ(capture.lines.size(), 2u);
    expectLine(1, "[] [ver:] warn   " + tid() + "after\n");
}

TEST_F(PrintLogTest, ListenersAttachOnceAndDetach)
{
    EXPECT_FALSE(attachPrint(listener()));
    printWarn("once\n");
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_TRUE(detachPrint(listener()));
    EXPECT_FALSE(detachPrint(listener()));
    printWarn("gone\n");
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_TRUE(attachPrint(listener()));
}

struct SelfDetacher {
    int calls = 0;
    bool onText(const char*)
    {
        ++calls;
        detachPrint(PrintListener(&SelfDetacher::onText, this)); // runs without the list's lock
        return true;
    }
};

TEST_F(PrintLogTest, ListenerMayDetachItself)
{
    SelfDetacher d;
    ASSERT_TRUE(attachPrint(PrintListener(&SelfDetacher::onText, &d)));
    printWarn("a\n");
    printWarn("b\n");
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(capture.lines.size(), 2u);
}

// Holds its first call until released.
struct Holder {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    bool onText(const char*)
    {
        if (entered.exchange(true))
            return true;
        while (!release)
            std::this_thread::yield();
        done = true;
        return true;
    }
};

// Once detachPrint returns, the listener runs nowhere any more, so its owner
// may go: a call in progress on another thread is waited for.
TEST_F(PrintLogTest, DetachWaitsForACallInProgress)
{
    Holder* h = new Holder;
    const PrintListener held(&Holder::onText, h);
    ASSERT_TRUE(attachPrint(held));
    std::thread printer([] { printWarn("held\n"); });
    while (!h->entered)
        std::this_thread::yield();
    std::atomic<bool> detached{false};
    bool doneWhenDetached = false;
    std::thread detacher([&] {
        EXPECT_TRUE(detachPrint(held));
        doneWhenDetached = h->done;
        detached = true;
    });
    // Held, the call keeps detachPrint from returning (a bounded look).
    for (int i = 0; i < 200 && !detached; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(detached);
    h->release = true;
    detacher.join();
    printer.join();
    EXPECT_TRUE(doneWhenDetached) << "detachPrint returned while the listener still ran";
    printWarn("after\n");
    delete h;
}

} // namespace

namespace Zolva::Infra {
struct CLogProbe {
    static constexpr int kLine = __LINE__ + 1;
    void log() { INFRA_LOG(printLevelWarn, this, "value %d\n", 5); }
};
} // namespace Zolva::Infra

namespace {

TEST_F(PrintLogTest, InfraLogCarriesPositionObjectAndThread)
{
    CLogProbe probe;
    const int line = CLogProbe::kLine;
    probe.log();
    ASSERT_EQ(capture.lines.size(), 1u);
    char object[32];
    std::snprintf(object, sizeof(object), "%p", static_cast<void*>(&probe));
    const std::string file = "infra/infra3/tests/PrintLogTest.cpp";
    expectLine(0, "[Unknown] [ver:Unknown] warn PrintLogTest.cpp Zolva::Infra::CLogProbe::log " +
                      std::to_string(line) + " " + tid() + "[" + file + ":" + std::to_string(line) +
                      "] this:" + object + " " + tid().substr(0, tid().size() - 1) + ", value 5\n");
}

} // namespace

TEST(PrintFunctionNameTest, QualifiedNameFromSignature)
{
    struct Case {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"bool Zolva::Infra::CThread::createThread()", "Zolva::Infra::CThread::createThread"},
        {"Zolva::Infra::CThread::~CThread()", "Zolva::Infra::CThread::~CThread"},
        {"static int Zolva::Infra::CThread::getCurrentThreadID()", "Zolva::Infra::CThread::getCurrentThreadID"},
        {"std::map<int, std::basic_string<char> > ns::f(int, char)", "ns::f"},
        {"void ns::C<T>::g(T) [with T = std::pair<int, int>]", "ns::C<T>::g"},
        {"const char* ns::C::h() const", "ns::C::h"},
        {"bool ns::C::operator()(int)", "ns::C::operator()"},
        {"ns::C::operator bool() const", "ns::C::operator bool"},
        {"bool ns::operator<(const A&, const A&)", "ns::operator<"},
        {"ns::f()::<lambda(int)>", "ns::f"},
        {"main", "main"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[128];
        qualifiedFunctionName(c.pretty, out, sizeof(out));
        EXPECT_STREQ(out, c.name) << c.pretty;
    }
    char small[5];
    qualifiedFunctionName("void abcdefgh()", small, sizeof(small));
    EXPECT_STREQ(small, "abcd");
}

TEST(AssertDeathTest, AssertionPrintsAndEndsProcess)
{
    EXPECT_DEATH(ZOLVA_ASSERT(1 + 1 == 3),
                 "\\*\\*\\*\\*\\* Internal Program Error - assertion \\(1 \\+ 1 == 3\\) failed in "
                 "virtual void AssertDeathTest_AssertionPrintsAndEndsProcess_Test::TestBody\\(\\): "
                 "infra/infra3/tests/PrintLogTest.cpp\\([0-9]+\\)\n");
    EXPECT_DEATH(ZOLVA_ASSERT_MSG(false, "why"), "assertion \\(false\\) failed in .*\\([0-9]+\\): why\n");
    ZOLVA_ASSERT(true);
}
