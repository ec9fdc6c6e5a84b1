#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/DvripConsole.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/IStreamApp.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeEventManager.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "app/local/IConsole.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DvripConsoleTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

// What the console printed.
struct Output {
    static bool listen(const char* text)
    {
        Infra::CGuard guard(lock());
        all() += text;
        return true;
    }
    static Infra::CMutex& lock()
    {
        static Infra::CMutex m;
        return m;
    }
    static std::string& all()
    {
        static std::string s;
        return s;
    }
    static std::string take()
    {
        Infra::CGuard guard(lock());
        std::string s;
        s.swap(all());
        return s;
    }
};

uint8_t g_record[CDvripConsole::netRecordSize];
int g_setResult = 0;
int g_sets = 0;
bool getRecord(uint8_t record[CDvripConsole::netRecordSize])
{
    std::memcpy(record, g_record, sizeof g_record);
    return true;
}
int setRecord(const uint8_t record[CDvripConsole::netRecordSize])
{
    std::memcpy(g_record, record, sizeof g_record);
    ++g_sets;
    return g_setResult;
}

std::vector<std::string> g_frameStatWords;
int frameStat(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        g_frameStatWords.push_back(argv[i]);
    }
    return 0;
}

class FakeStreamApp : public TFake<StreamApp::IStreamApp> {
public:
    bool SetFrameStatParm(int argc, char** argv) override
    {
        std::string call;
        for (int i = 0; i < argc; ++i) {
            call += (i ? " " : "") + std::string(argv[i]);
        }
        calls.push_back(call);
        return true;
    }
    std::vector<std::string> calls;
};

class FakeBox : public TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::string(name) == "MaxCostTimeInStages") {
            value = 40;
        }
        return true;
    }
    bool reboot() override
    {
        ++reboots;
        return true;
    }
    int reboots = 0;
};

class FakeConsole : public TFake<Manager::IConsole> {
public:
    bool registerCommand(CommandProc proc, const char* name, const char* help) override
    {
        procs.push_back(proc);
        names.push_back(std::string(name) + "|" + help);
        return true;
    }
    bool runCmd(const char*) override { return false; }
    bool attach(ResultProc) override { return false; }
    bool detach(ResultProc) override { return false; }
    std::vector<CommandProc> procs;
    std::vector<std::string> names;
};

class DvripConsoleTest : public DVRIPTest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Infra::setPrintLevel(6);
        Infra::attachPrint(Infra::PrintListener(&Output::listen));
        std::memset(g_record, 0, sizeof g_record);
        std::memcpy(g_record + 8, "cam1", 4);
        writeLE16(g_record + 66, 37777);
        writeLE16(g_record + 68, 10);
        g_record[82] = 1;
        CDvripConsole::setNetRecordAccess(&getRecord, &setRecord);
        Output::take();
    }
    void TearDown() override
    {
        Infra::detachPrint(Infra::PrintListener(&Output::listen));
        Infra::setPrintLevel(3);
    }
    // Runs "dvrip" with the words and answers what it printed.
    std::string dvrip(std::vector<std::string> words, int* result = nullptr)
    {
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        const int r = CDvripConsole::onConsole(static_cast<int>(argv.size()), argv.data());
        if (result) {
            *result = r;
        }
        return Output::take();
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(DvripConsoleTest, HelpAndUnknownForms)
{
    int result = -1;
    std::string out = dvrip({}, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(has(out, "dvrip command:"));
    EXPECT_TRUE(has(out, "dvrip  -a <ip>[submsk][gateway]: set ip"));
    EXPECT_TRUE(has(out, "dvrip  -pd General : print the ProductDefinition of General, the second argv is volatile"));
    EXPECT_TRUE(has(dvrip({"-h"}), "dvrip  -kickout id : kickout specified active user"));
    // Two words that are no two-word form do nothing.
    out = dvrip({"-e", "8000"});
    EXPECT_TRUE(has(out, "tracepoint: "));
    EXPECT_EQ(g_sets, 0);
}

TEST_F(DvripConsoleTest, NetworkRecordForms)
{
    // -e takes the port only with a third word.
    dvrip({"-e", "8000", "x"});
    EXPECT_EQ(g_sets, 1);
    EXPECT_EQ(readLE16(g_record + 66), 8000);
    dvrip({"-f", "25", "x"});
    EXPECT_EQ(readLE16(g_record + 68), 25);

    dvrip({"-a", "192.168.1.10", "255.255.255.0", "192.168.1.1"});
    EXPECT_EQ(g_record[24], 192);
    EXPECT_EQ(g_record[27], 10);
    EXPECT_EQ(readLE32(g_record + 28), 0x00FFFFFFu);
    EXPECT_EQ(g_record[35], 1);

    const std::string out = dvrip({"-d"});
    EXPECT_TRUE(has(out, "net config:::"));
    EXPECT_TRUE(has(out, "cam1"));
    EXPECT_TRUE(has(out, "192.168.1.10"));
    EXPECT_TRUE(has(out, "255.255.255.0"));
    EXPECT_TRUE(has(out, "192.168.1.1\n"));
    EXPECT_TRUE(has(out, "8000"));

    FakeBox box;
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    g_setResult = 2;
    EXPECT_TRUE(has(dvrip({"-e", "9000", "x"}), "Need Reboot"));
    EXPECT_EQ(box.reboots, 1);
    g_setResult = 32;
    EXPECT_TRUE(has(dvrip({"-e", "9000", "x"}), "set failed,error = 0x      20"));
}

TEST_F(DvripConsoleTest, UsersTablesAndEvents)
{
    Json::Value table;
    table["MaxConnections"] = 10;
    table["TCPPort"] = 37777;
    table["UDPPort"] = 37778;
    ASSERT_TRUE(setTable("DVRIP", table));
    EXPECT_TRUE(has(dvrip({"-u"}), "Max Connections : 10, online Connections : 0"));

    Json::Value general;
    general["MachineName"] = "cam";
    ASSERT_TRUE(setTable("General", general));
    EXPECT_TRUE(has(dvrip({"-config", "General"}), "\"MachineName\" : \"cam\""));
    EXPECT_TRUE(has(dvrip({"-config", "NoSuchTable"}), "error config argv"));
    // Passwords and keys are masked.
    ASSERT_TRUE(setTable("AlarmServer", parse(R"({"Address":"10.0.0.9","Password":"hunter2",
                                                  "Users":[{"UserPassword":"abc"}],"LoginKey":"k1"})")));
    const std::string out = dvrip({"-config", "AlarmServer"});
    EXPECT_TRUE(has(out, "10.0.0.9"));
    EXPECT_FALSE(has(out, "hunter2"));
    EXPECT_FALSE(has(out, "abc"));
    EXPECT_FALSE(has(out, "k1"));
    EXPECT_TRUE(has(dvrip({"-config"}), "the other argv is needed"));
    EXPECT_TRUE(has(dvrip({"-pd", "NoSuchDefinition"}), "error ProductDefinition argv"));
    EXPECT_TRUE(has(dvrip({"-activeUsers"}), "All Active Users:"));

    DVRIPTest::FakeEventManager events;
    TFakeFactory<Manager::IEventManager> factory(&events);
    EXPECT_TRUE(has(dvrip({"-g", "VideoMotion", "2"}), "parameter is too less than needed"));
    dvrip({"-g", "VideoMotion", "2", "0"});
    const auto notes = events.takeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, "VideoMotion");
    EXPECT_EQ(notes[0].index, 2);
    EXPECT_EQ(notes[0].action, 0);
}

TEST_F(DvripConsoleTest, CommandsRegisterWithAConsole)
{
    EXPECT_FALSE(CDvripConsole::registerCommands()); // this device has no console
    FakeConsole console;
    TFakeFactory<Manager::IConsole> factory(&console);
    ASSERT_TRUE(CDvripConsole::registerCommands());
    EXPECT_EQ(console.names, (std::vector<std::string>{"fstat|Dump frame stat.",
                                                       "dvrip|Zolva net application protocol server.",
                                                       "encrypt|Show devices support SSL."}));
    Output::take();
    EXPECT_EQ(console.procs[1](0, nullptr), 0);
    EXPECT_TRUE(has(Output::take(), "dvrip command:"));
}

TEST_F(DvripConsoleTest, EncryptReportsTls)
{
    std::string word = "x";
    char* argv[] = {word.data()};
    EXPECT_EQ(CDvripConsole::onEncryptConsole(0, argv), 0);
    const std::string out = Output::take();
    EXPECT_TRUE(has(out, "Zolva::DVRIP::CNetWorkService::onEncryptConsole"));
    EXPECT_TRUE(has(out, "Device support SSL[false]")); // no certificate files here
}

TEST_F(DvripConsoleTest, FrameStatistics)
{
    std::string r = "-r";
    std::string dir = "/tmp/x";
    std::string d = "-d";
    std::string v = "-v";
    std::string other = "-z";
    char* words[] = {r.data(), dir.data()};
    EXPECT_EQ(CDvripConsole::OnFrameStat(2, words), -1);
    EXPECT_TRUE(has(Output::take(), "getComponentInstance<IStreamApp>() failed"));

    FakeStreamApp app;
    TFakeFactory<StreamApp::IStreamApp> appFactory(&app);
    FakeBox box;
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    CDvripConsole::setTransmitFrameStat(&frameStat);
    EXPECT_EQ(CDvripConsole::OnFrameStat(2, words), 0);
    ASSERT_EQ(app.calls.size(), 2u);
    EXPECT_EQ(app.calls[0], "-m {\"MaxCostTimeInStages\":40}\n");
    EXPECT_EQ(app.calls[1], "-r /tmp/x");
    char* transmit[] = {d.data(), v.data()};
    EXPECT_EQ(CDvripConsole::OnFrameStat(2, transmit), 0);
    EXPECT_EQ(g_frameStatWords, std::vector<std::string>{"-v"});
    char* help[] = {other.data()};
    EXPECT_EQ(CDvripConsole::OnFrameStat(1, help), 0);
    EXPECT_TRUE(has(Output::take(), "fstat  -d -c [num]:set num frame debug Info"));
    EXPECT_EQ(app.calls.size(), 2u); // the parameter went once only
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
