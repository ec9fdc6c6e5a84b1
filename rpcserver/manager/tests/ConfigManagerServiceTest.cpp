// The configuration service called directly (no session): the local
// configuration manager of a temporary program directory, or the fake that
// stores and records.
#include <cstring>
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
namespace vl_test_ConfigManagerServiceTest {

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
        if (!m_binaryIn.empty()) {
            in = Memory::CPacket(m_binaryIn.size());
            std::memcpy(in.getBuffer(), m_binaryIn.data(), m_binaryIn.size());
        }
        Infra::setLastError(kUnset);
        EXPECT_EQ(m_service->_Method_Call(request, in, reply, out), RPCFramework::CALL_REPLY) << method;
        m_error = Infra::getLastError();
        m_binaryOut.assign(reinterpret_cast<const char*>(out.getBuffer()), out.size());
        return reply;
    }

    LocalTest::TempDir m_dir;
    std::unique_ptr<Fakes::CFakeConfigManagerFactory> m_fake;
    std::unique_ptr<CConfigManagerService> m_service;
    unsigned m_error = 0;
    std::string m_binaryIn;   // the next requests' binary part
    std::string m_binaryOut;  // the last reply's binary part
};

// A configuration manager that gives every operation one answer, fills
// what an operation fills with a value naming it, and notes the last
// operation with the arguments it got: the service's replies and the
// calls behind them, pinned.
class CScriptedConfigManager : public IConfigManager {
public:
    bool answer = true;
    int word = 0x25;                      // the result flags handed back
    Json::Value failed;                   // copyConfig's failed list
    int64_t length = 0x1FFFFFFFFLL;       // exportPackConfig's length
    Json::Value last{Json::arrayValue};   // [operation, arguments...]

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("ScriptedConfigManager", 1, 0, 0, "", __DATE__); }

    bool deleteFile() override { return note({"deleteFile"}); }
    bool saveFile() override { return note({"saveFile"}); }
    bool getConfig(const char* name, Json::Value& table) override { return fill("getConfig", name, table); }
    bool setConfig(const char* name, const Json::Value& table, int& w, int flags) override
    {
        return written({"setConfig", name, table, w, flags}, w);
    }
    bool getDefault(const char* name, Json::Value& table) override { return fill("getDefault", name, table); }
    bool setDefault(const char* name, const Json::Value& table) override { return note({"setDefault", name, table}); }
    bool attach(const char* name, ChangeProc) override { return note({"attach", name}); }
    bool detach(const char* name, ChangeProc, int wait) override { return note({"detach", name, wait}); }
    bool restore(const Json::Value& names, int& w) override { return written({"restore", names, w}, w); }
    bool restoreExcept(const Json::Value& names, int& w) override
    {
        return written({"restoreExcept", names, w}, w);
    }
    bool deleteConfig(const char* name, int& w, int flags) override
    {
        return written({"deleteConfig", name, w, flags}, w);
    }
    bool setTemporaryConfig(const char* name, const Json::Value& table, int& w, int flags) override
    {
        return written({"setTemporaryConfig", name, table, w, flags}, w);
    }
    bool restoreTemporaryConfig(const char* name, int& w) override
    {
        return written({"restoreTemporaryConfig", name, w}, w);
    }
    bool getMemberNames(const char* name, Json::Value& names) override { return fill("getMemberNames", name, names); }
    bool getConfigEx(const char* name, Json::Value& table) override { return fill("getConfigEx", name, table); }
    bool setConfigEx(const char* name, const Json::Value& table, int& w, int flags) override
    {
        return written({"setConfigEx", name, table, w, flags}, w);
    }
    bool importPackConfig(int64_t n, const Memory::CPacket& data) override
    {
        return note({"importPackConfig", static_cast<Json::Int64>(n),
                     std::string(reinterpret_cast<const char*>(data.getBuffer()), data.size())});
    }
    bool exportPackConfig(int64_t& n, Memory::CPacket& data) override
    {
        n = length;
        data = Memory::CPacket(4);
        std::memcpy(data.getBuffer(), "pack", 4);
        return note({"exportPackConfig"});
    }
    bool copyConfig(int channel, const Json::Value& names, const Json::Value& destinations,
                    Json::Value& out) override
    {
        out = failed;
        return note({"copyConfig", channel, names, destinations});
    }
    bool setChannelConfig(const char* name, const Json::Value& tables, const Json::Value& channels, int& w,
                          int flags) override
    {
        return written({"setChannelConfig", name, tables, channels, w, flags}, w);
    }
    bool getVideoAnalyseConfig(const Json::Value& config, Json::Value& table) override
    {
        table["from"] = "getVideoAnalyseConfig";
        return note({"getVideoAnalyseConfig", config});
    }
    bool setVideoAnalyseConfig(const Json::Value& config, Json::Value& options) override
    {
        options.append("from setVideoAnalyseConfig");
        return note({"setVideoAnalyseConfig", config});
    }
    bool getFailureDetail(const char* name, Json::Value& detail) override
    {
        return fill("getFailureDetail", name, detail);
    }

private:
    bool note(std::initializer_list<Json::Value> call)
    {
        last = Json::Value(Json::arrayValue);
        for (const Json::Value& v : call)
            last.append(v);
        return answer;
    }
    bool written(std::initializer_list<Json::Value> call, int& w)
    {
        w = word;
        return note(call);
    }
    bool fill(const char* op, const char* name, Json::Value& out)
    {
        out["from"] = op;
        out["Password"] = "kept";  // masked where the reply is a table
        return note({op, name});
    }
};

typedef Fakes::TConfigManagerFactory<CScriptedConfigManager> CScriptedFactory;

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

    // Each name in its place: EveryMethodChecksTheObject.
    r = call("configManager.listMethod");
    EXPECT_EQ(r["result"], true);
    ASSERT_EQ(r["params"]["method"].size(), 27u);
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

// Every method's whole reply (as it goes on the wire, before the session
// adds "id", "session" and "error"), its last error and the operation it
// called with the arguments, for a configuration manager that answers true
// and for one that answers false.
TEST_F(ConfigServiceTest, EveryMethodsReplyAndCall)
{
    CScriptedFactory factory;
    CScriptedConfigManager* manager = factory.manager();
    startService();
    m_binaryIn = "abc";
    // The result flags 0x25 read back as these options.
#define OPT R"(["ValidateFailed","WriteFileError","NeedRestart"])"
    struct Case {
        const char* method;
        const char* params;
        const char* call;       // the operation and its arguments; null: none
        const char* whenTrue;   // the reply when it answers true
        const char* whenFalse;  // ... and false
        const char* callWhenFalse = nullptr;  // when it differs
    } cases[] = {
        {"configManager.destroy", nullptr, nullptr, R"({"result":true})", R"({"result":true})"},
        {"configManager.getConfig", R"({"name":"A","channel":1})", R"(["getConfig","A[1]"])",
         R"({"params":{"table":{"Password":"******","from":"getConfig"}},"result":true})",
         R"({"params":{"table":{"Password":"******","from":"getConfig"}},"result":false})"},
        {"configManager.getConfig", R"({"name":"A","channel":1,"onlyLocal":true})", R"(["getConfigEx","A[1]"])",
         R"({"params":{"table":{"Password":"******","from":"getConfigEx"}},"result":true})",
         R"({"params":{"table":{"Password":"******","from":"getConfigEx"}},"result":false})"},
        {"configManager.setConfig", R"({"name":"A","table":{"x":1},"channel":0,"options":["WithoutLog"]})",
         R"(["setConfig","A[0]",{"x":1},0,512])", R"({"params":{"options":)" OPT R"(},"result":true})",
         R"({"params":{"options":)" OPT R"(},"result":false})"},
        {"configManager.saveFile", nullptr, R"(["saveFile"])", R"({"result":true})", R"({"result":false})"},
        {"configManager.deleteConfig", R"({"name":"A","channel":2})", R"(["deleteConfig","A[2]",0,256])",
         R"({"params":{"options":)" OPT R"(},"result":true})", R"({"result":false})"},
        {"configManager.getDefault", R"({"name":"A","channel":0})", R"(["getDefault","A[0]"])",
         R"({"params":{"table":{"Password":"******","from":"getDefault"}},"result":true})",
         R"({"params":{"table":{"Password":"******","from":"getDefault"}},"result":false})"},
        {"configManager.setDefault", R"({"name":"A","table":[1],"channel":4})", R"(["setDefault","A[4]",[1]])",
         R"({"result":true})", R"({"result":false})"},
        {"configManager.getMemberNames", R"({"name":""})", R"(["getMemberNames",""])",
         R"({"params":{"names":{"Password":"kept","from":"getMemberNames"}},"result":true})",
         R"({"params":{"names":{"Password":"kept","from":"getMemberNames"}},"result":false})"},
        {"configManager.restore", R"({"names":["A"]})", R"(["restore",["A"],0])",
         R"({"params":{"options":)" OPT R"(},"result":true})", R"({"result":false})"},
        {"configManager.restoreExcept", R"({"names":["B"]})", R"(["restoreExcept",["B"],0])",
         R"({"params":{"options":)" OPT R"(},"result":true})", R"({"result":false})"},
        // Taken, but no session gives it a SID: given back at once.
        {"configManager.attach", R"({"name":"A","proc":1})", R"(["detach","A",1])", R"({"result":false})",
         R"({"result":false})", R"(["attach","A"])"},
        {"configManager.detach", R"({"name":"A","proc":1})", nullptr, R"({"result":false})", R"({"result":false})"},
        {"configManager.copyConfig", R"({"channel":1,"name":["A"],"destinations":[2]})",
         R"(["copyConfig",1,["A"],[2]])", R"({"result":true})", R"({"result":false})"},
        {"configManager.getConfigEx", R"({"name":"A","channel":3})", R"(["getConfigEx","A"])",
         R"({"params":{"table":{"Password":"******","from":"getConfigEx"}},"result":true})",
         R"({"params":{"table":{"Password":"******","from":"getConfigEx"}},"result":false})"},
        {"configManager.setConfigEx", R"({"name":"A","table":{},"options":["DelaySave"],"channel":1})",
         R"(["setConfigEx","A",{},0,256])", R"({"params":{"options":)" OPT R"(},"result":true})",
         R"({"params":{"options":)" OPT R"(},"result":false})"},
        {"configManager.exportPackConfig", nullptr, R"(["exportPackConfig"])",
         R"({"params":{"length":-1},"result":true})", R"({"result":false})"},
        {"configManager.importPackConfig", R"({"length":3})", R"(["importPackConfig",3,"abc"])",
         R"({"result":true})", R"({"result":false})"},
        {"configManager.setChannelConfig", R"({"name":"A","table":[{}],"channels":[0],"options":["ForceNotify"]})",
         R"(["setChannelConfig","A",[{}],[0],0,1280])", R"({"params":{"options":)" OPT R"(},"result":true})",
         R"({"params":{"options":)" OPT R"(},"result":false})"},
        {"configManager.getVideoAnalyseConfig", R"({"config":{"c":1}})", R"(["getVideoAnalyseConfig",{"c":1}])",
         R"({"params":{"config":{"table":{"from":"getVideoAnalyseConfig"}}},"result":true})",
         R"({"params":{"config":{"table":{"from":"getVideoAnalyseConfig"}}},"result":false})"},
        {"configManager.setVideoAnalyseConfig", R"({"config":{"c":2}})", R"(["setVideoAnalyseConfig",{"c":2}])",
         R"({"params":{"options":["from setVideoAnalyseConfig"]},"result":true})",
         R"({"params":{"options":["from setVideoAnalyseConfig"]},"result":false})"},
        {"configManager.getFailureDetail", R"({"name":"A"})", R"(["getFailureDetail","A"])",
         R"({"params":{"detail":{"Password":"kept","from":"getFailureDetail"}},"result":true})",
         R"({"params":{"detail":{"Password":"kept","from":"getFailureDetail"}},"result":false})"},
        {"configManager.deleteFile", nullptr, R"(["deleteFile"])", R"({"result":true})", R"({"result":false})"},
        {"configManager.setTemporaryConfig", R"({"name":"A","table":{"x":2}})",
         R"(["setTemporaryConfig","A",{"x":2},0,256])", R"({"params":{"options":)" OPT R"(},"result":true})",
         R"({"params":{"options":)" OPT R"(},"result":false})"},
        {"configManager.restoreTemporaryConfig", R"({"name":"A"})", R"(["restoreTemporaryConfig","A",0])",
         R"({"params":{"options":)" OPT R"(},"result":true})", R"({"params":{"options":)" OPT R"(},"result":false})"},
    };
#undef OPT
    for (const bool answer : {true, false}) {
        manager->answer = answer;
        for (const Case& c : cases) {
            const std::string what = std::string(c.method) + " " + (c.params ? c.params : "") +
                                     (answer ? " answering true" : " answering false");
            manager->last = Json::Value("none");
            const Json::Value reply = call(c.method, c.params ? J(c.params) : Json::Value());
            EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(answer ? c.whenTrue : c.whenFalse)))
                << what;
            EXPECT_EQ(m_error, kUnset) << what;
            const char* made = !answer && c.callWhenFalse ? c.callWhenFalse : c.call;
            EXPECT_EQ(manager->last, made ? J(made) : Json::Value("none")) << what;
        }
    }
    manager->answer = true;
    EXPECT_EQ(Utils::jsonWriteCompact(call("configManager.exportPackConfig")),
              Utils::jsonWriteCompact(J(R"({"params":{"length":-1},"result":true})")));
    EXPECT_EQ(m_binaryOut, "pack");
    // A copy that failed for some channels answers them, with "result" false.
    manager->failed = J("[3,5]");
    EXPECT_EQ(Utils::jsonWriteCompact(call("configManager.copyConfig", J(R"({"channel":1,"name":["A"],"destinations":[3,5]})"))),
              Utils::jsonWriteCompact(J(R"({"params":{"channels":[3,5]},"result":false})")));
    manager->failed = J("[]");
    EXPECT_EQ(call("configManager.copyConfig", J(R"({"channel":1,"name":["A"],"destinations":[3]})"))["result"], true);
}

// Parameters a method refuses: 0x10070003, "result" false and nothing else,
// and the configuration manager is not called.
TEST_F(ConfigServiceTest, InvalidParametersAreRefusedBeforeAnyCall)
{
    CScriptedFactory factory;
    CScriptedConfigManager* manager = factory.manager();
    startService();
    const struct {
        const char* method;
        const char* params;
    } cases[] = {
        {"configManager.getConfig", R"({"channel":0})"},
        {"configManager.setConfig", R"({"name":"","table":{}})"},
        {"configManager.deleteConfig", R"({"name":7})"},
        {"configManager.getDefault", R"({})"},
        {"configManager.setDefault", R"({"table":{}})"},
        {"configManager.restore", R"({"names":{"a":1}})"},
        {"configManager.restoreExcept", R"({"names":[]})"},
        {"configManager.attach", R"({"proc":1})"},
        {"configManager.detach", R"({"proc":1})"},
        {"configManager.copyConfig", R"({"channel":0,"name":[],"destinations":[1]})"},
        {"configManager.copyConfig", R"({"channel":0,"name":["A"],"destinations":"1"})"},
        {"configManager.getConfigEx", R"({"name":""})"},
        {"configManager.setConfigEx", R"({"table":{}})"},
        {"configManager.setChannelConfig", R"({"table":[{}],"channels":[1]})"},
        {"configManager.setChannelConfig", R"({"name":"A","table":{},"channels":[1]})"},
        {"configManager.getFailureDetail", R"({"name":[]})"},
        {"configManager.setTemporaryConfig", R"({})"},
        {"configManager.restoreTemporaryConfig", R"({"name":null})"},
    };
    for (const auto& c : cases) {
        manager->last = Json::Value("none");
        const Json::Value reply = call(c.method, J(c.params));
        EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(R"({"result":false})")))
            << c.method << " " << c.params;
        EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_PARAM) << c.method << " " << c.params;
        EXPECT_EQ(manager->last, Json::Value("none")) << c.method << " " << c.params;
    }
    // The request's id is what a notification is sent back under.
    Json::Value request(Json::objectValue);
    request["method"] = "configManager.attach";
    request["id"] = 0;
    request["params"]["name"] = "A";
    Json::Value reply;
    Memory::CPacket in, out;
    m_service->_Method_Call(request, in, reply, out);
    EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(R"({"result":false})")));
    EXPECT_EQ(Infra::getLastError(), RPCFramework::RPC_ERROR_INVALID_PARAM);
    EXPECT_EQ(manager->last, Json::Value("none"));
}

// A request for another object is refused by every method but the three
// that check none, before the configuration manager is called; once
// "factory.instance" found no configuration manager, every such method is
// refused alike.
TEST_F(ConfigServiceTest, EveryMethodChecksTheObject)
{
    const char* const kNames[] = {
        "configManager.factory.instance", "configManager.destroy", "configManager.getConfig",
        "configManager.setConfig", "configManager.saveFile", "configManager.deleteConfig",
        "configManager.getDefault", "configManager.setDefault", "configManager.getMemberNames",
        "configManager.restore", "configManager.attach", "configManager.detach",
        "configManager.restoreExcept", "configManager.copyConfig", "configManager.getConfigEx",
        "configManager.setConfigEx", "configManager.exportPackConfig", "configManager.importPackConfig",
        "configManager.setChannelConfig", "configManager.getVideoAnalyseConfig",
        "configManager.setVideoAnalyseConfig", "configManager.getFailureDetail", "configManager.deleteFile",
        "configManager.setTemporaryConfig", "configManager.restoreTemporaryConfig", "configManager.secGetDefault",
        "configManager.listMethod",
    };
    // Parameters every method would take.
    const Json::Value params = J(R"({"name":"A","names":["A"],"table":[{}],"channel":1,"channels":[1],
                                    "destinations":[2],"config":{}})");
    Json::Value listed(Json::arrayValue);
    for (const char* name : kNames)
        listed.append(name);

    CScriptedFactory factory;
    CScriptedConfigManager* manager = factory.manager();
    startService();
    const Json::Value list = call("configManager.listMethod");
    EXPECT_EQ(list["params"]["method"], listed);
    Json::Value elsewhere;
    elsewhere["object"] = m_service->objectId() + 1;
    for (const char* name : kNames) {
        manager->last = Json::Value("none");
        const Json::Value reply = call(name, params, elsewhere);
        const std::string method = name;
        if (method == "configManager.factory.instance") {
            EXPECT_EQ(Utils::jsonWriteCompact(reply), "{\"result\":" + std::to_string(m_service->objectId()) + "}\n");
            EXPECT_EQ(m_error, kUnset);
        } else if (method == "configManager.listMethod") {
            EXPECT_EQ(reply, list);
            EXPECT_EQ(m_error, kUnset);
        } else if (method == "configManager.secGetDefault") {
            // Plain parameters do not decrypt.
            EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(R"({"result":false})")));
            EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INTERNAL);
        } else {
            EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(R"({"result":false})"))) << name;
            EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_REQUEST) << name;
        }
        EXPECT_EQ(manager->last, Json::Value("none")) << name;
    }

    struct Empty : IConfigManager::IFactory {
        Empty() { registerFactory(IConfigManager::iid()); }
        ~Empty() override { unregisterFactory(IConfigManager::iid()); }
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create() override { return nullptr; }
    } empty;
    EXPECT_EQ(Utils::jsonWriteCompact(call("configManager.factory.instance")), "{\"result\":0}\n");
    for (const char* name : kNames) {
        const std::string method = name;
        if (method == "configManager.factory.instance" || method == "configManager.listMethod" ||
            method == "configManager.secGetDefault")
            continue;
        const Json::Value reply = call(name, params);
        EXPECT_EQ(Utils::jsonWriteCompact(reply), Utils::jsonWriteCompact(J(R"({"result":false})"))) << name;
        EXPECT_EQ(m_error, RPCFramework::RPC_ERROR_INVALID_REQUEST) << name;
    }
}

} // namespace
} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
