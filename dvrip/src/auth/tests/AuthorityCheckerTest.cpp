#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IUserManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AuthorityCheckerTest {

using Component::IClient;
using Component::IUnknown;

// Rights held by the fake session client; the user record's authority list.
std::set<std::string> g_rights;
Json::Value g_authorityList(Json::arrayValue);

class CRecordUserManager : public Manager::IUserManager {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("CRecordUserManager", 1, 0, 0, "", __DATE__); }
    bool getUserInfo(const std::string& name, Json::Value& user) override
    {
        user = Json::objectValue;
        user["Name"] = name;
        user["AuthorityList"] = g_authorityList;
        return true;
    }
};

class CRecordUserManagerFactory : public Manager::IUserManager::IFactory {
public:
    CRecordUserManagerFactory() { registerFactory(Manager::IUserManager::iid()); }
    ~CRecordUserManagerFactory() override { unregisterFactory(Manager::IUserManager::iid()); }
    const char* clsid() override { return "Local"; }
    IUnknown* create(int) override { return nullptr; }
    IUnknown* create() override { return &m_manager; }

private:
    CRecordUserManager m_manager;
};

class AuthorityCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Component::initComponentFramework();
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>(
            "RightsTest", [](const char* right) { return g_rights.count(right) != 0; });
        m_users = std::make_unique<CRecordUserManagerFactory>();
        m_conn = std::make_unique<conn>();
        m_session.user = &m_helper;
        m_conn->context = &m_session;
    }

    void logIn()
    {
        Component::ServerInfo info{};
        info.address = "127.0.0.1";
        info.userName = "admin";
        Component::TComPtr<IClient> client = Component::getComponentInstance<IClient>(
            info, Component::ClassID("RightsTest"), Component::emptyServerInfo);
        ASSERT_TRUE(client);
        m_helper.setUser(client);
        m_helper.setUserName("admin");
    }

    static std::vector<uint8_t> header(uint8_t cmd, std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        std::vector<uint8_t> h(kDvripHeaderSize, 0);
        h[0] = cmd;
        for (auto& b : bytes)
            h[static_cast<size_t>(b.first)] = b.second;
        return h;
    }

    static std::vector<uint8_t> withText(uint8_t cmd, const std::string& text)
    {
        std::vector<uint8_t> m = header(cmd);
        writeLE32(m.data() + kHdrExtLen, static_cast<uint32_t>(text.size()));
        m.resize(kDvripHeaderSize + text.size());
        if (!text.empty())
            std::memcpy(m.data() + kDvripHeaderSize, text.data(), text.size());
        return m;
    }

    bool allowed(const std::vector<uint8_t>& m, int channel = 0)
    {
        return CAuthorityChecker::instance()->check(m_conn.get(), m.data(), m.size(), channel);
    }

    std::vector<std::string> rightsOf(const std::vector<uint8_t>& m)
    {
        const CAuthorityChecker* c = CAuthorityChecker::instance();
        return c->collectRights(c->parser().getOperationCode(m.data(), m.size()));
    }

    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    std::unique_ptr<CRecordUserManagerFactory> m_users;
    std::unique_ptr<conn> m_conn;
    CUserHelper m_helper;
    SesionInfo_t m_session;
};

std::string f4(const std::string& method, const std::string& parameter)
{
    return "TransactionID:1\r\nMethod" + method + "\r\n<Envelope>\r\nParameterName" + parameter +
           "\r\n</Envelope>\r\n\r\n";
}

TEST_F(AuthorityCheckerTest, RightsOfOperations)
{
    typedef std::vector<std::string> R;
    struct Case {
        const char* label;
        std::vector<uint8_t> message;
        R rights;
    };
    const Case cases[] = {
        {"0xC1 124/4", header(0xC1, {{16, 124}, {24, 4}}), R{"VideoConfig"}},
        {"0xC1 124/13 falls back to nothing", header(0xC1, {{16, 124}, {24, 13}}), R{}},
        {"0xC1 41/any", header(0xC1, {{16, 41}, {24, 200}}), R{"RecordConf"}},
        {"0x60 1/7 through 0x6001FFFF", header(0x60, {{8, 1}, {16, 7}}), R{"ShutDown"}},
        {"0x23 any byte 8", header(0x23, {{8, 77}}), R{"AlarmConf"}},
        {"0xA6 3", header(0xA6, {{8, 3}}), R{"Account"}},
        {"0xA6 5", header(0xA6, {{8, 5}}), R{}},
        {"0xA2 byte 9 = 2", header(0xA2, {{9, 2}}), R{"QueryLog"}},
        {"0x11", header(0x11), R{"Monitor"}},
        {"0x42 not in map", header(0x42), R{}},
        {"0xF4 talk", withText(0xF4, f4(":GetParameterValues", ":Zolva.Device.Network.Talk.General")), R{"Talk"}},
        {"0xF4 talk, blank-padded", withText(0xF4, f4(": GetParameterValues ", ": Zolva.Device.Network.Talk.General")),
         R{"Talk"}},
        {"0xF4 IPFilter, AddObject", withText(0xF4, f4(":AddObject", ":Zolva.Device.Network.IPFilter")),
         R{"NetConf"}},
        {"0xF4 IPFilter, DeleteObject", withText(0xF4, f4(":DeleteObject", ":Zolva.Device.Network.IPFilter")),
         R{"NetConf"}},
        {"0xF4 monitor, names", withText(0xF4, f4(":GetParameterNames", ":Zolva.Device.Network.Monitor.General")),
         R{"Monitor"}},
        {"0xF5 Encode", withText(0xF5, R"({"Request":{"Name":"Encode","OperateType":"GetConfig"}})"),
         R{"EncodeConf"}},
        {"0xF5 Ptz", withText(0xF5, R"({"Request":{"Name":"Ptz"}})"), R{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rightsOf(c.message), c.rights) << c.label;
}

TEST_F(AuthorityCheckerTest, Decisions)
{
    logIn();
    g_rights = {"VideoConfig", "Monitor_03", "Monitor_*", "NetConf"};
    struct Case {
        const char* label;
        std::vector<uint8_t> message;
        int channel;
        bool allowed;
    };
    const Case cases[] = {
        {"held right", header(0xC1, {{16, 124}, {24, 4}}), 0, true},
        {"right not held", header(0x60, {{8, 1}}), 0, false},
        {"no right needed", header(0xC1, {{16, 124}, {24, 13}}), 0, true},
        {"unknown command", header(0x42), 0, true},
        {"monitor of channel 3", header(0x11), 3, true},
        {"monitor of channel 4", header(0x11), 4, false},
        {"monitor of all channels", header(0x11), -1, true},
        {"channel item without channel is checked for all", header(0x11), 0, true},
        {"huge channel number", header(0x11), 2000000000, false},
        {"0xF4 NetConf", withText(0xF4, f4(":SetParameterValues", ":Zolva.Device.Network.IPFilter")), 0, true},
        {"0xF4 Talk not held", withText(0xF4, f4(":GetParameterValues", ":Zolva.Device.Network.Talk.General")), 0,
         false},
        {"0xF4 Talk blank-padded", withText(0xF4, f4(":  GetParameterValues", ":Zolva.Device.Network.Talk.General")),
         0, false},
        {"0xF4 unparsable", withText(0xF4, "Method:GetParameterValues\r\nParameterName:x\r\n"), 0, false},
        {"0xF4 method outside the six", withText(0xF4, f4(":Inform", ":Zolva.Device.Network.IPFilter")), 0, false},
        {"0xF4 unknown parameter",
         withText(0xF4, f4(":GetParameterValues", ":\tZolva.Device.Network.IPFilter")), 0, false},
        {"0xF5 not JSON", withText(0xF5, "{Request"), 0, false},
        {"0xF5 Name not a string", withText(0xF5, R"({"Request":{"Name":2}})"), 0, false},
        {"0xF5 Encode not held", withText(0xF5, R"({"Request":{"Name":"Encode"}})"), 0, false},
        {"0xF5 Ptz", withText(0xF5, R"({"Request":{"Name":"Ptz"}})"), 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.message, c.channel), c.allowed) << c.label;
}

TEST_F(AuthorityCheckerTest, ReplayOfAllChannelsReadsTheUserRecord)
{
    logIn();
    g_rights.clear();
    std::vector<uint8_t> replay = header(0xC2);
    g_authorityList = Json::Value(Json::arrayValue);
    g_authorityList.append("Monitor_01");
    EXPECT_FALSE(allowed(replay, -1));
    g_authorityList.append("Replay_01");
    EXPECT_TRUE(allowed(replay, -1));
    EXPECT_FALSE(allowed(replay, 1));  // one channel asks the client for Replay_01
    g_rights = {"Replay_01"};
    EXPECT_TRUE(allowed(replay, 1));
    g_authorityList = Json::Value("Replay_01");  // not an array: holds nothing
    g_rights.clear();
    EXPECT_FALSE(allowed(replay, -1));
}

TEST_F(AuthorityCheckerTest, NobodyLoggedInHoldsNoRight)
{
    g_rights = {"Monitor_*", "VideoConfig"};
    const CAuthorityChecker* checker = CAuthorityChecker::instance();
    EXPECT_FALSE(checker->checkOperation(m_conn.get(), 0x11FFFFFF, -1));
    EXPECT_TRUE(checker->checkOperation(m_conn.get(), 0x42FFFFFF, -1));
    EXPECT_FALSE(checker->checkOperation(nullptr, 0x11FFFFFF, 1));
    conn bare;
    EXPECT_FALSE(checker->checkOperation(&bare, 0x11FFFFFF, 1));
    EXPECT_TRUE(checker->checkOperation(&bare, kNoOperation, 1));
    std::vector<uint8_t> video = header(0xC1, {{16, 124}, {24, 4}});
    EXPECT_FALSE(allowed(video));
    logIn();
    EXPECT_TRUE(allowed(video));
}

TEST_F(AuthorityCheckerTest, PerItemCheckOfF4)
{
    logIn();
    g_rights.clear();
    const CAuthorityChecker* checker = CAuthorityChecker::instance();
    EXPECT_FALSE(checker->checkF4Parameter(m_conn.get(), "GetParameterValues", "Zolva.Device.Network.IPFilter", -1));
    EXPECT_TRUE(checker->checkF4Parameter(m_conn.get(), "GetParameterValues", "Zolva.Device.Record.General", -1));
    EXPECT_TRUE(checker->checkF4Parameter(m_conn.get(), "GetParameterValues",
                                          "Zolva.Device.Network.Mobile.DialInActivation.Cfg", -1));
    EXPECT_FALSE(checker->checkF4Parameter(m_conn.get(), "Action", "Zolva.Device.Network.IPFilter", -1));
    g_rights = {"NetConf"};
    EXPECT_TRUE(checker->checkF4Parameter(m_conn.get(), "Action", "Zolva.Device.Network.IPFilter", -1));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
