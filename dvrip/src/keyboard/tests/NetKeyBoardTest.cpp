// The network keyboard: its frame check, key and PTZ tables, and the frames
// on the real DVRIP service after a real login with the independent
// peripheral client, a PTZ head, a PTZ transform and a human input of the
// test's own.
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IHumanInput.h"
#include "app/local/LoginDigest.h"
#include "dvrip/src/compact/tests/FakePtz.h"
#include "dvrip/src/keyboard/CmdsNetKeyBoard.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_NetKeyBoardTest {

TEST(NetKeyBoard, FrameCheck)
{
    struct Case {
        std::vector<uint8_t> frame;
        bool valid;
    } cases[] = {
        {{0x90, 0xFF, 0x21, 0, 1, 0, 0, 0xB1}, true},
        {{0x90, 0xFF, 0x21, 0, 1, 0, 0, 0xB2}, false},
        {{0x91, 0xFF, 0x21, 0, 1, 0, 0, 0xB2}, false},
        {{0x90, 0xFE, 0x21, 0, 1, 0, 0, 0xB0}, false},
        // The sum wraps at 256.
        {{0x90, 0xFF, 0xFE, 1, 0xFF, 0xFF, 0xFF, 0x8B}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmdsNetKeyBoard::frameValid(c.frame.data()), c.valid) << int(c.frame[7]);
}

TEST(NetKeyBoard, VirtualKeys)
{
    const std::pair<int, int> samples[] = {{0, 48},   {9, 57},   {10, 38},  {15, 13},  {22, 8},  {24, 8},
                                           {31, 17},  {32, 255}, {33, -1},  {44, 96},  {48, 0},  {50, 0},
                                           {51, -1},  {55, -1},  {56, 104}, {65, 38},  {68, 41}, {69, 161},
                                           {72, 164}, {73, -1},  {160, -1}, {255, -1}};
    for (const auto& s : samples)
        EXPECT_EQ(CmdsNetKeyBoard::virtualKeyOf(static_cast<uint8_t>(s.first)), s.second) << s.first;
}

TEST(NetKeyBoard, PtzCommands)
{
    struct Case {
        uint8_t code, k4, k5;
        bool found;
        PtzCommand command;
    } cases[] = {
        {10, 3, 0, true, {2, 11, 0, 0, 0}},   {66, 3, 0, true, {7, 11, 0, 0, 0}},
        {12, 3, 0, true, {4, 22, 0, 0, 0}},   {69, 3, 0, true, {1, 11, 22, 0, 0}},
        {72, 3, 0, true, {8, 11, 22, 0, 0}},  {34, 3, 0, true, {10, 0, 0, 0, 0}},
        {74, 3, 0, true, {9, 3, 0, 0, 0}},    {39, 3, 0, true, {11, 0, 0, 0, 0}},
        {40, 1, 0, true, {16, 1, 0, 0, 0}},   {40, 0, 0, true, {17, 0, 0, 0, 0}},
        {40, 2, 0, true, {0, 0, 0, 0, 0}},    {41, 6, 0xA3, true, {52, 10, 6, 3, 0}},
        {42, 4, 0, true, {25, 4, 0, 0, 0}},   {42, 0, 0, true, {26, 0, 0, 0, 0}},
        {44, 0, 0, true, {35, 0, 0, 0, 0}},   {88, 4, 9, true, {27, 4, 9, 0, 0}},
        {93, 4, 0, true, {21, 0, 0, 0, 0}},   {93, 0, 0, true, {22, 0, 0, 0, 0}},
        {94, 4, 0, true, {0, 0, 0, 0, 0}},    {100, 0, 0, true, {47, 0, 0, 0, 0}},
        {102, 0, 0, true, {41, 0, 0, 0, 0}},  {5, 0, 0, false, {}},
        {103, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        const uint8_t frame[8] = {0x90, 0xFF, c.code, 1, c.k4, c.k5, 0, 0};
        PtzCommand command{-1, -1, -1, -1, -1};
        EXPECT_EQ(CmdsNetKeyBoard::ptzCommandOf(frame, 11, 22, command), c.found) << int(c.code);
        if (c.found) {
            EXPECT_EQ(command, c.command) << int(c.code) << " " << int(c.k4);
        }
    }
}

class FakeHumanInput : public DVRIPTest::TFake<GDI::IHumanInput> {
public:
    bool input(int device, int type, int key, int value, int x, int y) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::to_string(device) + " " + std::to_string(type) + " " + std::to_string(key) + " " +
                          std::to_string(value) + " " + std::to_string(x) + " " + std::to_string(y));
        return true;
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

class FakeTransform : public CmdsNetKeyBoard::IPtzTarget {
public:
    bool start(int channel, const PtzCommand& c) override { return note("start", channel, c); }
    bool stop(int channel, const PtzCommand& c) override { return note("stop", channel, c); }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    bool note(const char* what, int channel, const PtzCommand& c)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::string(what) + " " + std::to_string(channel) + ": " + std::to_string(c.code) + " " +
                          std::to_string(c.param1) + " " + std::to_string(c.param2) + " " +
                          std::to_string(c.param3) + " " + std::to_string(c.param4));
        return true;
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// Everything printed while it lives.
class PrintCapture {
public:
    PrintCapture()
    {
        Infra::setPrintLevel(6);
        Infra::attachPrint(Infra::PrintListener(&PrintCapture::listen, this));
    }
    ~PrintCapture()
    {
        Infra::detachPrint(Infra::PrintListener(&PrintCapture::listen, this));
        Infra::setPrintLevel(3);
    }
    std::string text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

private:
    bool listen(const char* line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text += line;
        return true;
    }
    std::mutex m_lock;
    std::string m_text;
};

class KeyboardWireTest : public AdminWireFixture {
protected:
    void SetUp() override
    {
        m_ptz.caps["TileSpeedMax"] = 96;
        m_ptz.caps["TileSpeedMin"] = 0;
        m_ptz.caps["PanSpeedMax"] = 60;
        m_ptz.caps["PanSpeedMin"] = 4;
        CmdsNetKeyBoard::setPtzTarget(&m_transform);
    }
    void TearDown() override
    {
        CmdsNetKeyBoard::setPtzTarget(nullptr);
        AdminWireFixture::TearDown();
    }

    DVRIPTest::FakePtz m_ptz;
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> m_ptzFactory{&m_ptz};
    FakeHumanInput m_input;
    DVRIPTest::TFakeFactory<GDI::IHumanInput> m_inputFactory{&m_input};
    FakeTransform m_transform;
};

TEST_F(KeyboardWireTest, KeysPtzModesAndLogins)
{
    PrintCapture log;
    start();
    const std::vector<std::string> typed = {"3 1 53 0 0 0", "3 2 55 0 0 0", "3 16 251 -200 0 0"};
    runPeripheral("kbd_fake", {{"before",
                                [&] {
                                    // Nothing of the frames before the login was taken.
                                    EXPECT_EQ(CmdsNetKeyBoard::ptzMode(), 1);
                                    EXPECT_EQ(CmdsNetKeyBoard::ptzChannel(), 1);
                                    EXPECT_TRUE(m_input.calls().empty());
                                }},
                               {"typed",
                                [&] {
                                    EXPECT_EQ(m_transform.calls(),
                                              (std::vector<std::string>{"start 0: 2 48 0 0 0", "stop 1: 5 56 0 0 0",
                                                                        "start 0: 52 3 5 7 0"}));
                                    // Channel 2 asked its head for the speeds.
                                    ASSERT_GE(m_ptzFactory.calls().size(), 2u);
                                    EXPECT_EQ(std::get<0>(m_ptzFactory.calls()[1]), 1);
                                    EXPECT_EQ(m_input.calls(), typed);
                                    EXPECT_EQ(CmdsNetKeyBoard::ptzMode(), 0);
                                }},
                               {"after", [&] { EXPECT_EQ(m_input.calls(), typed); }}});
    // No line of the run shows the password.
    EXPECT_EQ(log.text().find(LoginTest::kPassword), std::string::npos);
    EXPECT_NE(log.text().find("password = ******"), std::string::npos);
}

TEST_F(KeyboardWireTest, CredentialsThatNoLongerHoldLogNoKeyboardIn)
{
    start();
    runPeripheral("kbd_refused", {{"password", [&] {
                                       Component::TComPtr<Manager::IConfigManager> config =
                                           Component::getLocalInstance<Manager::IConfigManager>();
                                       Json::Value service;
                                       ASSERT_TRUE(config->getConfig("Service", service));
                                       service["Password"] = Manager::scramblePassword("changed");
                                       int options = Manager::IConfigManager::localCaller;
                                       ASSERT_TRUE(config->setConfig("Service", service, options,
                                                                     Manager::IConfigManager::defaultFlags));
                                   }}});
}

TEST_F(KeyboardWireTest, WithoutThePtzRightKeysAndPtzAreRefused)
{
    start();
    CLackingRightClientFactory clients({"MPTZ"});
    runPeripheral("kbd_rights", {{"checked", [&] {
                                      EXPECT_TRUE(m_transform.calls().empty());
                                      EXPECT_TRUE(m_input.calls().empty());
                                      EXPECT_EQ(CmdsNetKeyBoard::ptzMode(), 0);
                                  }}});
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
