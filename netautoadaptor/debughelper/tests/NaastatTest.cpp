#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/debughelper/ConsoEmployer.h"
#include "app/local/IConsole.h"
#include "netautoadaptor/debughelper/ParamParser.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_NaastatTest {

using namespace Zolva::NetAutoAdaptor;
using Zolva::Memory::TSharedPtr;

namespace {

// argv as a console would pass it, ending with a null entry.
struct Args {
    explicit Args(std::vector<std::string> words) : storage(std::move(words))
    {
        for (std::string& w : storage)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage.size()); }
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

int run(std::vector<std::string> words)
{
    Args a(std::move(words));
    return CConsoEmployer::instance()->onCommand(a.argc(), a.argv.data());
}

TSharedPtr<INAAPolicy> policy(int channel, int stream)
{
    UserInfo info;
    info.channel = channel;
    info.stream = stream;
    return INAAPolicy::create(info);
}

CNAAPolicyImp::State stateOf(const TSharedPtr<INAAPolicy>& p)
{
    return dynamic_cast<CNAAPolicyImp*>(p.get())->state();
}

TEST(ParamParserTest, OptionsAndValues)
{
    struct Case {
        std::vector<std::string> args;
        bool found;
        std::vector<std::pair<std::string, std::string>> options;
    };
    const Case cases[] = {
        {{}, false, {}},
        {{"5"}, false, {}},
        {{"-"}, false, {}},
        {{"-log", "4", "-bs", "1:0:2"}, true, {{"-bs", "1:0:2"}, {"-log", "4"}}},
        {{"-dump"}, true, {{"-dump", ""}}},
        {{"-alg", "-1:0:8:1"}, true, {{"-alg", "-1:0:8:1"}}},  // a negative number is a value
        {{"-log", "4", "9"}, true, {{"-log", "4"}}},            // a second value is ignored
        {{"-log", "4", "-log"}, true, {{"-log", ""}}},          // repeated: emptied
        {{"naastat", "-v"}, true, {{"-v", ""}}},
    };
    for (const Case& c : cases) {
        Args a(c.args);
        CParamParser parser;
        EXPECT_EQ(parser.parse(a.argc(), a.argv.data()), c.found);
        std::vector<std::pair<std::string, std::string>> got(parser.options().begin(), parser.options().end());
        EXPECT_EQ(got, c.options);
    }
}

TEST(ParamParserTest, MultiParam)
{
    CParamParser parser;
    int v[4] = {};
    unsigned count = 4;
    EXPECT_TRUE(parser.getMultiParam("1:-2:30", v, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 30);
    count = 2;
    Testing::LogCollector log;
    EXPECT_FALSE(parser.getMultiParam("1:2:3", v, count));
    EXPECT_TRUE(log.contains("param str:1:2:3, count:2"));
    count = 4;
    EXPECT_TRUE(parser.getMultiParam("", v, count));
    EXPECT_EQ(count, 0u);
}

TEST(NaastatTest, WithoutOptionsAnswersMinusOne)
{
    EXPECT_EQ(run({}), -1);
    EXPECT_EQ(run({"5"}), -1);
}

TEST(NaastatTest, OptionsRunInAlphabeticalOrder)
{
    TSharedPtr<INAAPolicy> p = policy(1, 0);
    Testing::LogCollector log;
    EXPECT_EQ(run({"-log", "4", "-bs", "1:0:2"}), 0);
    EXPECT_EQ(stateOf(p).bufferStrategy, 2);
    EXPECT_EQ(getNaaLogMask(), 4u);
    // -bs ran while the mask still held the configuration group.
    EXPECT_TRUE(log.contains("BufferStrtegy:2"));
    EXPECT_LT(log.indexOf("BufferStrtegy:2"), log.indexOf("level:0x4"));
}

TEST(NaastatTest, WrongFieldCountsDoNothing)
{
    TSharedPtr<INAAPolicy> p = policy(1, 0);
    Testing::LogCollector log;
    EXPECT_EQ(run({"-bs", "1:0:2:3"}), 0);
    EXPECT_TRUE(log.contains("param str:1:0:2:3, count:3"));
    EXPECT_EQ(run({"-bs", "1:0"}), 0);
    EXPECT_EQ(run({"-alg", "1:0:8"}), 0);
    EXPECT_EQ(run({"-conf", "1:0:1:2"}), 0);
    EXPECT_EQ(run({"-log"}), 0);
    CNAAPolicyImp::State s = stateOf(p);
    EXPECT_EQ(s.bufferStrategy, 0);
    NAAConfig config;
    p->getConfig(&config);
    EXPECT_EQ(config.maxQueueDelay, 8000);
    EXPECT_EQ(getNaaLogMask(), 0x11u);
}

TEST(NaastatTest, AlgorithmAndConfiguration)
{
    TSharedPtr<INAAPolicy> p = policy(3, 1);
    TSharedPtr<INAAPolicy> other = policy(3, 0);
    EXPECT_EQ(run({"-alg", "3:1:32:1:4"}), 0);
    EXPECT_EQ(run({"-alg", "3:1:8:1"}), 0);
    EXPECT_EQ(run({"-conf", "3:1:256:9000:0:1500:1000:30000"}), 0);
    Testing::LogCollector log;
    p->dump(0);
    EXPECT_TRUE(log.contains("UI[3:1:0]256:9000:1500:1000:30000:0"));
    EXPECT_TRUE(log.contains("Algorithm:0000000010000000000000000000000010000000000000000000000000000000, "
                             "0:2:10:4:3:50"));
    log.clear();
    other->dump(0);
    EXPECT_TRUE(log.contains("UI[3:0:0]256:8000:2000:2000:20000:0"));
}

TEST(NaastatTest, DumpSelectsPolicies)
{
    TSharedPtr<INAAPolicy> a = policy(1, 0);
    TSharedPtr<INAAPolicy> b = policy(2, 0);
    Testing::LogCollector log;
    EXPECT_EQ(run({"-dump", "1:0"}), 0);
    EXPECT_TRUE(log.contains("UI[1:0:0]256:"));
    EXPECT_FALSE(log.contains("UI[2:0:0]256:"));
    log.clear();
    EXPECT_EQ(run({"-dump"}), 0);
    EXPECT_TRUE(log.contains("UI[1:0:0]256:"));
    EXPECT_TRUE(log.contains("UI[2:0:0]256:"));
}

TEST(NaastatTest, HelpAndVersion)
{
    Testing::LogCollector log;
    EXPECT_EQ(run({"-x"}), 0);
    EXPECT_TRUE(log.contains("+  usage: naastat OPTION1 [ARG1] [OPTION2] [ARG2]               +"));
    EXPECT_TRUE(log.contains("+ -h             #print a help synopsis                         +"));
    EXPECT_EQ(run({"-v", "ignored"}), 0);
    EXPECT_TRUE(log.contains("Version:Unknown, Date:"));
}

// A console that keeps the registered commands.
class FakeConsole : public Zolva::Manager::IConsole {
public:
    void destroy() override { delete this; }
    Zolva::Infra::CVersion getVersion() override { return Zolva::Infra::CVersion("FakeConsole", 1, 0, 0, "", ""); }
    bool registerCommand(Proc proc, const char* name, const char* help) override
    {
        registered = proc;
        this->name = name;
        this->help = help;
        return true;
    }
    bool unregisterCommand(const char* name) override
    {
        removed = name;
        return true;
    }
    Proc registered;
    std::string name, help, removed;
};

class FakeConsoleFactory : public Zolva::Manager::IConsole::IFactory {
public:
    FakeConsoleFactory()
    {
        Zolva::Component::initComponentFramework();
        console->addRef();
        registerFactory(Zolva::Manager::IConsole::iid());
    }
    const char* clsid() override { return "Local"; }
    Zolva::Component::IUnknown* create() override { return console; }
    FakeConsole* console = new FakeConsole;
};

TEST(NaastatTest, RegistrationNeedsAConsole)
{
    Zolva::Component::initComponentFramework();
    Testing::LogCollector log;
    EXPECT_FALSE(CConsoEmployer::instance()->registerCmd());
    EXPECT_TRUE(log.contains("getComponentInstance<Manager::IConsole> failed."));
    EXPECT_FALSE(CConsoEmployer::instance()->unregisterCmd());

    FakeConsoleFactory factory;
    EXPECT_TRUE(CConsoEmployer::instance()->registerCmd());
    EXPECT_EQ(factory.console->name, "naastat");
    EXPECT_EQ(factory.console->help, "naastat -h");
    Args a({"-log", "17"});
    EXPECT_EQ(factory.console->registered(a.argc(), a.argv.data()), 0);
    EXPECT_EQ(getNaaLogMask(), 17u);
    EXPECT_TRUE(CConsoEmployer::instance()->unregisterCmd());
    EXPECT_EQ(factory.console->removed, "naastat");
}

}  // namespace

} // namespace vl_test_NaastatTest
