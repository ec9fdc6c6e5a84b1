// The upgrade, system-information, locales and dock-user services called
// directly (no session, as the session calls them: last error 0x1007FFFF
// first) over components of the test's own, for what the device's own
// components never answer: progress, chip records, full buffers, parsed
// strings and user records of a second user manager.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/LocalFactories.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcserver/helper/tests/OpenedService.h"
#include "rpcserver/manager/DockUserService.h"
#include "rpcserver/manager/LocalesService.h"
#include "rpcserver/manager/SystemOperatorService.h"
#include "rpcserver/manager/UpgradeService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {
namespace vl_test_ManagerFakesTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

constexpr uint32_t kUnknown = 0x1007FFFF;
constexpr uint32_t kInvalidParam = 0x10070003;

using RPCServer::Test::Answer;
using RPCServer::Test::J;
template <class Svc>
using Opened = RPCServer::Test::TOpenedService<Svc>;

class ManagerFakesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RPCFramework::registerRPCErrorCodes();
        Component::initComponentFramework();
        Local::initLocalManagerFactories();
    }
};

// An upgrader that is downloading and fills as many chip records as the
// test says (whatever room it was given).
class FakeUpgrader : public TFake<IUpgrader> {
public:
    bool prepare() override { return true; }
    bool appendData(const Memory::CPacket&, int) override { return true; }
    bool execute(int reboot) override
    {
        autoReboot = reboot;
        return true;
    }
    bool getState(Json::Value& state) override
    {
        state = J(R"({"State": "Downloading"})");
        return true;
    }
    bool setUrl(const char*, const CheckInfo& check) override
    {
        std::memcpy(&lastCheck, &check, sizeof check);
        return true;
    }
    bool getUpdateSerial(UpdateSerial* records, int& count) override
    {
        // Fills whole fields, without a terminating zero, as far as it may.
        for (int i = 0; i < count && i < records_; ++i)
            std::memset(&records[i], 'a' + i, sizeof records[i]);
        count = records_;
        return true;
    }

    int records_ = 0;
    int autoReboot = -1;
    CheckInfo lastCheck{};
};

TEST(UpgradeCounting, PiecesStayWithinTheTotal)
{
    struct Case {
        uint32_t length, total, received;
        bool fits;
    } cases[] = {
        {10, 15, 5, true},
        {10, 15, 6, false},
        {1, 1, 0, true},
        // received + length wraps to a small number in 32 bits.
        {0x200, 0xFFFFFFFF, 0xFFFFFF00, false},
        {0xFFFFFFFF, 0xFFFFFFFF, 1, false},
        {0xFF, 0xFFFFFFFF, 0xFFFFFF00, true},
        // A smaller total named after pieces were taken.
        {1, 10, 20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpgradeService::pieceFits(c.length, c.total, c.received), c.fits)
            << c.length << " " << c.total << " " << c.received;
    EXPECT_EQ(CUpgradeService::progress(250, 1000), 25u);
    EXPECT_EQ(CUpgradeService::progress(1050, 1050), 100u);
    EXPECT_EQ(CUpgradeService::progress(0xFFFFFFFF, 101), 100u);
}

TEST_F(ManagerFakesTest, UpgradeProgressRecordsAndCheckRecord)
{
    FakeUpgrader upgrader;
    TFakeFactory<IUpgrader> factory(&upgrader);
    Opened<CUpgradeService> s;

    // No total yet, then totals of 100 or less: no progress.
    EXPECT_FALSE(s.call("upgrader.getState").response["params"].isMember("Progress"));
    ASSERT_EQ(s.call("upgrader.prepare").response["result"], true);
    ASSERT_EQ(s.call("upgrader.appendData", R"({"length": 50, "totalLength": 100})", 50).response["result"], true);
    EXPECT_EQ(s.call("upgrader.getState").response["params"], J(R"({"State": "Downloading"})"));
    ASSERT_EQ(s.call("upgrader.prepare").response["result"], true);
    ASSERT_EQ(s.call("upgrader.appendData", R"({"length": 250, "totalLength": 1000})", 250).response["result"],
              true);
    Json::Value state = s.call("upgrader.getState").response["params"];
    EXPECT_EQ(state["State"], "Downloading");
    EXPECT_EQ(state["Progress"], Json::UInt(25));
    ASSERT_EQ(s.call("upgrader.prepare").response["result"], true);
    ASSERT_EQ(s.call("upgrader.appendData", R"({"length": 1050, "totalLength": 1050})", 1050).response["result"],
              true);
    EXPECT_EQ(s.call("upgrader.getState").response["params"]["Progress"], Json::UInt(100));
    EXPECT_EQ(s.call("upgrader.execute").response["result"], true);
    EXPECT_EQ(upgrader.autoReboot, 1);

    // The check record: the low byte of the type, 39 characters of the sum.
    const std::string longSum(50, 's');
    const std::string params = R"({"url": "http://u", "param": {"checkType": 257, "checkSum": ")" + longSum + "\"}}";
    EXPECT_EQ(s.call("upgrader.setUrl", params.c_str()).response["result"], true);
    EXPECT_EQ(upgrader.lastCheck.checkType, 1);
    EXPECT_EQ(std::string(upgrader.lastCheck.checkSum), std::string(39, 's'));

    // Counts as the upgrader reports them: at most the 8 records given.
    struct Case {
        int reported;
        Json::ArrayIndex listed;
    } cases[] = {{2, 2}, {0, 0}, {9, 8}, {-1, 0}};
    for (const Case& c : cases) {
        upgrader.records_ = c.reported;
        const Answer a = s.call("upgrader.getUpdateSerial");
        ASSERT_EQ(a.response["result"], true) << c.reported;
        const Json::Value& list = a.response["params"]["list"];
        ASSERT_TRUE(list.isArray());
        ASSERT_EQ(list.size(), c.listed) << c.reported;
        if (c.listed == 0)
            continue;
        // Each field is read within its width.
        EXPECT_EQ(list[0]["Chip"], std::string(16, 'a'));
        EXPECT_EQ(list[0]["standard"], std::string(4, 'a'));
        EXPECT_EQ(list[1]["tag2"], std::string(296, 'b'));
        EXPECT_EQ(list[0].size(), 10u);
    }
}

class FakeBox : public TFake<IMagicBox> {
public:
    bool getHardwareType(char* buffer) override
    {
        std::memset(buffer, 'h', 256);
        return true;
    }
};

TEST_F(ManagerFakesTest, HardwareTypeReadsAtMostItsBuffer)
{
    FakeBox box;
    TFakeFactory<IMagicBox> factory(&box);
    Opened<CSystemOperatorService> s;
    const Answer a = s.call("magicBox.getHardwareType");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_EQ(a.response["params"]["type"], std::string(256, 'h'));
}

class FakeLocales : public TFake<ILocales> {
public:
    bool config(const Json::Value& params) override
    {
        configured = params;
        return true;
    }
    bool getParsedString(const char* text, std::string& parsed) override
    {
        if (std::strcmp(text, "bad") == 0)
            return false;
        parsed = std::string("<") + text + ">";
        return true;
    }
    Json::Value configured;
};

TEST_F(ManagerFakesTest, LocalesParametersAndVideoStandards)
{
    FakeLocales locales;
    TFakeFactory<ILocales> factory(&locales);
    Opened<CLocalesService> s;

    Answer a = s.call("locales.GetParsedString", R"("$name")");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_EQ(a.response["params"], "<$name>");
    a = s.call("locales.GetParsedString", R"("bad")");
    EXPECT_EQ(a.response["result"], false);
    EXPECT_EQ(a.error, kUnknown);
    for (const char* params : {R"({"text": "x"})", R"(["x"])", R"("")", "5"}) {
        a = s.call("locales.GetParsedString", params);
        EXPECT_EQ(a.error, kInvalidParam) << params;
    }
    for (const char* params : {"{}", "[]", "null"})
        EXPECT_EQ(s.call("locales.config", params).error, kInvalidParam) << params;
    for (const char* params : {R"({"a": 1})", "[0]", "7", R"("s")"}) {
        EXPECT_EQ(s.call("locales.config", params).response["result"], true) << params;
        EXPECT_EQ(locales.configured, J(params));
    }
    // The device's box knows no video standards and leaves the value.
    a = s.call("locales.getVideoStandardList");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_TRUE(a.response["params"].isMember("VideoStandards"));
    EXPECT_TRUE(a.response["params"]["VideoStandards"].isNull());
}

// A user manager of the class "Local.SHA-1" with two users.
class FakeDockUsers : public TFake<IUserManager> {
public:
    bool getUserInfo(const std::string& name, Json::Value& user) override
    {
        for (const Json::Value& u : users)
            if (u["Name"] == name) {
                user = u;
                return true;
            }
        return false;
    }
    bool getUserInfoAll(Json::Value& all) override
    {
        all = users;
        return true;
    }
    bool modifyUser(const std::string& name, const Json::Value& user) override
    {
        modified = user;
        return true;
    }
    bool deleteUser(const std::string&) override
    {
        ++deletes;
        return true;
    }

    Json::Value users = J(R"([{"Name": "a", "Password": "pa"}, {"Name": "b", "Password": "pb", "Memo": "m"}])");
    Json::Value modified;
    int deletes = 0;
};

class FakeDockUsersFactory : public IUserManager::IFactory {
public:
    explicit FakeDockUsersFactory(IUserManager* users) : m_users(users) { registerFactory(IUserManager::iid()); }
    ~FakeDockUsersFactory() override { unregisterFactory(IUserManager::iid()); }
    const char* clsid() override { return "Local.SHA-1"; }
    Component::IUnknown* create(int) override { return nullptr; }
    Component::IUnknown* create() override { return m_users; }

private:
    IUserManager* m_users;
};

TEST_F(ManagerFakesTest, DockUserRecordsAreMasked)
{
    FakeDockUsers users;
    FakeDockUsersFactory factory(&users);
    Opened<CDockUserManagerService> s;

    Answer a = s.call("DockUser.getUserInfoAll");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_EQ(a.response["params"]["users"],
              J(R"([{"Name": "a", "Password": "******"}, {"Name": "b", "Password": "******", "Memo": "m"}])"));

    // The mask keeps the password of the record named, never another's.
    EXPECT_EQ(s.call("DockUser.modifyUser", R"({"name": "b", "user": {"Name": "b2", "Password": "******"}})")
                  .response["result"],
              true);
    EXPECT_EQ(users.modified, J(R"({"Name": "b2", "Password": "pb"})"));
    EXPECT_EQ(s.call("DockUser.modifyUser", R"({"name": "c", "user": {"Name": "c", "Password": "******"}})")
                  .response["result"],
              true);
    EXPECT_EQ(users.modified, J(R"({"Name": "c"})"));

    EXPECT_EQ(s.call("DockUser.deleteUser", R"({"name": ""})").error, kInvalidParam);
    EXPECT_EQ(users.deletes, 0);
    EXPECT_EQ(s.call("DockUser.deleteUser", R"({"name": "a"})").response["result"], true);
    EXPECT_EQ(users.deletes, 1);
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
