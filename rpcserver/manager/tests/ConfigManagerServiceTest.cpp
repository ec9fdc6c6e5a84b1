// The configuration service called directly (no session): the local
// configuration manager of a temporary program directory, or the fake that
// stores and records.
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "app/local/tests/TestSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcserver/manager/ConfigManagerService.h"
#include "rpcserver/manager/tests/ConfigFakes.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {
namespace {

const unsigned kUnset = 0x1007FFFF;

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

class ConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
        RPCFramework::registerRPCErrorCodes();
        Component::initComponentFramework();
        Local::initLocalManagerFactories();
    }

    void loadLocal(const Json::Value& tables)
    {
        LocalTest::writeFile(m_dir.file("config1"), Utils::jsonWriteCompact(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path()));
    }

    void useFake() { m_fake = std::make_unique<Fakes::CFakeConfigManagerFactory>(); }

    void startService()
    {
        m_service = std::make_unique<CConfigManagerService>();
        m_service->Init(Json::Value());
    }

    // Runs a method as the session would: last error preset, reply built.
    Json::Value call(const char* method, const Json::Value& params = Json::Value(),
                     const Json::Value& extra = Json::Value())
    {
        Json::Value request = extra.isObject() ? extra : Json::Value(Json::objectValue);
        request["method"] = method;
        request["id"] = 7;
        if (!params.isNull())
            request["params"] = params;
        Json::Value reply;
        Memory::CPacket in, out;
        Infra::setLastError(kUnset);
        EXPECT_EQ(m_service->_Method_Call(request, in, reply, out), RPCFramework::CALL_REPLY) << method;
        m_error = Infra::getLastError();
        return reply;
    }

    LocalTest::TempDir m_dir;
    std::unique_ptr<Fakes::CFakeConfigManagerFactory> m_fake;
    std::unique_ptr<CConfigManagerService> m_service;
    unsigned m_error = 0;
};

TEST_F(ConfigServiceTest, LocalStoreReadsAndAcknowledgesWrites)
{
    const Json::Value dvrip = J(R"({"TCPPort":37777,"UDPPort":37778,"MaxConnections":10,"MonMode":"TCP"})");
    Json::Value tables;
    tables["DVRIP"] = dvrip;
    loadLocal(tables);
    startService();

    Json::Value r = call("configManager.getConfig", J(R"({"name":"DVRIP"})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["params"]["table"], dvrip);

    r = call("configManager.getConfig", J(R"({"name":"Nothing"})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_TRUE(r["params"].isMember("table"));
    EXPECT_TRUE(r["params"]["table"].isNull());

    // Acknowledged without storing: the table reads as before.
    r = call("configManager.setConfig", J(R"({"name":"DVRIP","table":{"TCPPort":1}})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_TRUE(r["params"].isMember("options"));
    EXPECT_TRUE(r["params"]["options"].isNull());
    EXPECT_EQ(call("configManager.getConfig", J(R"({"name":"DVRIP"})"))["params"]["table"], dvrip);

    // Parameter and component failures.
    r = call("configManager.getConfig", J(R"({"name":5})"));
    EXPECT_EQ(r["result"], false);
    EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_PARAM);
    r = call("configManager.getConfig", J(R"({"name":"DVRIP","onlyLocal":true})"));
    EXPECT_EQ(r["result"], false);
    EXPECT_EQ(m_error, 0x10030010u);
    EXPECT_TRUE(r["params"]["table"].isNull());
    r = call("configManager.getMemberNames", J(R"({"name":"DVRIP"})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_TRUE(r["params"]["names"].isNull());
    struct Case {
        const char* method;
        const char* params;
        unsigned error;
    } cases[] = {
        {"configManager.restore", R"({"names":[]})", RPCFramework::RPC_ERROR_INVALID_PARAM},
        {"configManager.restore", R"({"names":"Encode"})", RPCFramework::RPC_ERROR_INVALID_PARAM},
        {"configManager.restore", R"({"names":["Encode"]})", 0x10030010u},
        {"configManager.copyConfig", R"({"channel":-1,"name":["A"],"destinations":[1]})",
         RPCFramework::RPC_ERROR_INVALID_PARAM},
        {"configManager.copyConfig", R"({"channel":0,"name":["A"],"destinations":[1]})", 0x10030010u},
        {"configManager.setChannelConfig", R"({"name":"A","table":[{}],"channels":[]})",
         RPCFramework::RPC_ERROR_INVALID_PARAM},
        {"configManager.getDefault", R"({"name":"DVRIP"})", 0x10030010u},
        {"configManager.attach", R"({"name":"Encode"})", 0x10030010u},   // request id 7
        {"configManager.detach", R"({"name":"Encode"})", kUnset},        // never attached
        {"configManager.exportPackConfig", nullptr, 0x10030010u},
        {"configManager.getFailureDetail", R"({})", RPCFramework::RPC_ERROR_INVALID_PARAM},
        {"configManager.noSuchMethod", nullptr, RPCFramework::RPC_ERROR_METHOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        r = call(c.method, c.params ? J(c.params) : Json::Value());
        EXPECT_EQ(r["result"], false) << c.method << " " << (c.params ? c.params : "");
        EXPECT_EQ(m_error, c.error) << c.method << " " << (c.params ? c.params : "");
    }
    EXPECT_EQ(call("configManager.saveFile")["result"], true);
}

TEST_F(ConfigServiceTest, ObjectIdsAndChecks)
{
    loadLocal(Json::Value(Json::objectValue));
    startService();
    Json::Value r = call("configManager.factory.instance");
    const Json::Value id = r["result"];
    ASSERT_TRUE(id.isUInt());
    ASSERT_NE(id.asUInt(), 0u);
    EXPECT_EQ(id.asUInt(), m_service->objectId());
    EXPECT_EQ(call("configManager.factory.instance")["result"], id);
    // Another session's service sees the same object under the same id.
    CConfigManagerService other;
    other.Init(Json::Value());
    EXPECT_EQ(other.objectId(), id.asUInt());

    Json::Value byId;
    byId["object"] = id;
    EXPECT_EQ(call("configManager.destroy", Json::Value(), byId)["result"], true);
    EXPECT_EQ(call("configManager.getConfig", J(R"({"name":"X"})"), byId)["result"], true);
    Json::Value otherId;
    otherId["object"] = id.asUInt() + 1;
    Json::Value idText;
    idText["object"] = std::to_string(id.asUInt());
    const Json::Value refused[] = {otherId, idText, J(R"({"object":null})"), J(R"({"object":-5})")};
    for (const Json::Value& extra : refused) {
        Json::Value r2 = call("configManager.getConfig", J(R"({"name":"X"})"), extra);
        EXPECT_EQ(r2["result"], false) << Utils::jsonWriteCompact(extra);
        EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_REQUEST) << Utils::jsonWriteCompact(extra);
    }
    EXPECT_EQ(call("configManager.getConfig", J(R"({"name":"X"})"), J(R"({"object":0})"))["result"], true);

    size_t count = 0;
    const CConfigManagerService::MethodEntry* table = CConfigManagerService::methods(count);
    ASSERT_EQ(count, 27u);
    r = call("configManager.listMethod");
    EXPECT_EQ(r["result"], true);
    ASSERT_EQ(r["params"]["method"].size(), 27u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(r["params"]["method"][Json::ArrayIndex(i)].asString(), table[i].name);
    EXPECT_EQ(r["params"]["method"][0u], "configManager.factory.instance");
    EXPECT_EQ(r["params"]["method"][26u], "configManager.listMethod");
}

TEST_F(ConfigServiceTest, NoComponentAnswersInvalidRequest)
{
    // A factory that has no configuration manager to give.
    struct Empty : IConfigManager::IFactory {
        Empty() { registerFactory(IConfigManager::iid()); }
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create() override { return nullptr; }
    } empty;
    startService();
    EXPECT_EQ(m_service->objectId(), 0u);
    Json::Value r = call("configManager.getConfig", J(R"({"name":"DVRIP"})"));
    EXPECT_EQ(r["result"], false);
    EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_REQUEST);
    r = call("configManager.factory.instance");
    EXPECT_EQ(r["result"], 0u);
    EXPECT_EQ(call("configManager.listMethod")["result"], true);
}

TEST_F(ConfigServiceTest, TargetsAndChannelNames)
{
    useFake();
    Fakes::CFakeConfigManager* fake = m_fake->manager();
    startService();
    struct Case {
        const char* params;
        const char* extra;
        const char* expected;  // name the manager saw
    } cases[] = {
        {R"({"name":"Encode","channel":0})", nullptr, "Encode[0]"},
        {R"({"name":"VideoInOptions.Color","channel":2})", nullptr, "VideoInOptions[2].Color"},
        {R"({"name":"Encode[1].MainFormat","channel":5})", nullptr, "Encode[1].MainFormat"},
        {R"({"name":"Encode","channel":"3"})", nullptr, "Encode"},
        {R"({"name":"Encode","channel":0})", R"({"target":""})", "Encode"},  // target present: no suffix
    };
    for (const Case& c : cases) {
        Json::Value r = call("configManager.getConfig", J(c.params), c.extra ? J(c.extra) : Json::Value());
        EXPECT_EQ(r["result"], true) << c.params;
        EXPECT_EQ(fake->record().lastName, c.expected) << c.params;
    }
    // A remote target that nothing resolves.
    Json::Value r = call("configManager.getConfig", J(R"({"name":"Encode"})"), J(R"({"target":"dev1"})"));
    EXPECT_EQ(r["result"], false);
    r = call("configManager.setConfig", J(R"({"name":"Encode","table":{}})"), J(R"({"target":"dev1"})"));
    EXPECT_EQ(r["result"], false);
    EXPECT_TRUE(r["params"]["options"].isNull());

    // Names of 100 characters or more never reach the store.
    const std::string name99(99, 'A');
    Json::Value p;
    p["name"] = name99;
    EXPECT_EQ(call("configManager.getConfig", p)["result"], true);
    p["name"] = std::string(97, 'A');
    p["channel"] = 0;  // "[0]" makes 100
    fake->put(std::string(97, 'A') + "[0]", J("{}"));
    const std::string before = fake->record().lastName;
    EXPECT_EQ(call("configManager.getConfig", p)["result"], false);
    EXPECT_EQ(call("configManager.setConfig", p)["result"], false);
    EXPECT_EQ(fake->record().lastName, before);
}

TEST_F(ConfigServiceTest, OptionsFlagsAndLengths)
{
    useFake();
    Fakes::CFakeConfigManager* fake = m_fake->manager();
    startService();
    Json::Value r = call("configManager.setConfig", J(R"({"name":"A","table":1,"options":["DelaySave","ForceNotify",5]})"));
    EXPECT_EQ(fake->record().lastFlags, 0x500);
    call("configManager.setConfig", J(R"({"name":"A","table":1,"options":"DelaySave"})"));
    EXPECT_EQ(fake->record().lastFlags, 0);
    call("configManager.deleteConfig", J(R"({"name":"A"})"));
    EXPECT_EQ(fake->record().lastFlags, 0x100);
    call("configManager.deleteConfig", J(R"({"name":"A","options":["WithoutLog"]})"));
    EXPECT_EQ(fake->record().lastFlags, 0x300);

    fake->setResultWord(0x22);
    r = call("configManager.setConfig", J(R"({"name":"A","table":1})"));
    EXPECT_EQ(r["params"]["options"], J(R"(["ValidateFailed","NeedReboot"])"));
    r = call("configManager.deleteConfig", J(R"({"name":"A"})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["params"]["options"], J(R"(["ValidateFailed","NeedReboot"])"));

    struct LengthCase {
        const char* params;
        int64_t expected;
    } lengths[] = {
        {R"({"length":12.9})", 12},
        {R"({"length":-12.9})", -12},
        {R"({"length":"12"})", 0},
        {R"({"length":true})", 1},
        {R"({"length":1e300})", INT64_MAX},
        {R"({"length":-1e300})", INT64_MIN},
    };
    for (const LengthCase& c : lengths) {
        EXPECT_EQ(call("configManager.importPackConfig", J(c.params))["result"], true);
        EXPECT_EQ(fake->record().lastLength, c.expected) << c.params;
    }
}

TEST_F(ConfigServiceTest, PasswordsNeverLeaveAndMasksKeepTheStoredValue)
{
    useFake();
    Fakes::CFakeConfigManager* fake = m_fake->manager();
    const Json::Value service = J(R"({"SrvName":"Vistrel","Name":"admin","Password":"s3cr`t"})");
    fake->put("Service", service);
    startService();

    Json::Value r = call("configManager.getConfig", J(R"({"name":"Service"})"));
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["params"]["table"]["Password"], kSecretMask);
    EXPECT_EQ(r["params"]["table"]["Name"], "admin");
    EXPECT_EQ(Utils::jsonWriteCompact(r).find("s3cr"), std::string::npos);

    // The table as the client saw it, with one change, written back.
    Json::Value params;
    params["name"] = "Service";
    params["table"] = r["params"]["table"];
    params["table"]["SrvName"] = "Other";
    EXPECT_EQ(call("configManager.setConfig", params)["result"], true);
    Json::Value expected = service;
    expected["SrvName"] = "Other";
    EXPECT_EQ(fake->stored("Service"), expected);

    // A new password is taken as given.
    params["table"]["Password"] = "n3w";
    call("configManager.setConfig", params);
    EXPECT_EQ(fake->stored("Service")["Password"], "n3w");
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
