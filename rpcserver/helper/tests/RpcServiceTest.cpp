// The service template over a fake component, called as the session calls
// a service (last error 0x1007FFFF first): the instance selections and the
// standard methods of both bindings.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/helper/tests/FakeThing.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_RpcServiceTest {

using Fakes::CFakeThing;
using Fakes::IFakeThing;

constexpr uint32_t kUnknown = 0x1007FFFF;
constexpr uint32_t kInvalidRequest = 0x10070001;
constexpr uint32_t kInvalidParam = 0x10070003;

// ".params.value" as the unsigned word it reads as; 0 counts as missing.
template <class Svc>
void pokeValue(typename Svc::Call& c)
{
    const unsigned value = getParam<unsigned int>(c.request, ".params.value", 0u);
    if (value == 0) {
        invalidParam();
        return;
    }
    c.result(c.object->poke(value));
}

class CSessionThing : public TRpcService<CSessionThing, IFakeThing, Binding::session> {
public:
    CSessionThing();
    void poke(Call& c) { pokeValue<CSessionThing>(c); }
};

const CSessionThing::Row kSessionRows[] = {
    {"thing.factory.instance", Select::none, &CSessionThing::stdFactoryInstance},
    {"thing.destroy", Select::own, &CSessionThing::stdDestroy},
    {"thing.poke", Select::own, &CSessionThing::poke},
    {"thing.listMethod", Select::none, &CSessionThing::stdListMethod},
};

CSessionThing::CSessionThing() : TRpcService(kSessionRows) {}

class CObjectThing : public TRpcService<CObjectThing, IFakeThing, Binding::object> {
public:
    CObjectThing();
    void poke(Call& c) { pokeValue<CObjectThing>(c); }
};

const CObjectThing::Row kObjectRows[] = {
    {"thing.factory.instance", Select::none, &CObjectThing::stdFactoryInstance},
    {"thing.destroy", Select::object, &CObjectThing::stdDestroy},
    {"thing.poke", Select::object, &CObjectThing::poke},
    {"thing.pokeAbsent", Select::objectOrAbsent, &CObjectThing::poke},
    {"thing.pokeChannel", Select::objectOrChannel, &CObjectThing::poke},
    {"thing.pokeThis", Select::thisOrObject, &CObjectThing::poke},
    {"thing.getCollect", Select::none, &CObjectThing::stdGetCollect},
    {"thing.listMethod", Select::none, &CObjectThing::stdListMethod},
};

CObjectThing::CObjectThing() : TRpcService(kObjectRows) {}

struct Answer {
    Json::Value response;
    uint32_t error;
};

Answer call(RPCFramework::CRPCServiceBase& service, const std::string& text)
{
    Json::Value request;
    EXPECT_TRUE(Utils::jsonParse(text, request)) << text;
    Memory::CPacket in;
    Memory::CPacket out;
    Answer a;
    Infra::setLastError(kUnknown);
    EXPECT_EQ(service._Method_Call(request, in, a.response, out), RPCFramework::CALL_REPLY) << text;
    a.error = Infra::getLastError();
    return a;
}

// A closed service is deleted by Close, as the session ends it.
template <class Svc>
struct Opened {
    Opened() : service(new Svc) { service->Init(Json::Value()); }
    ~Opened() { service->Close(); }
    Svc* operator->() { return service; }
    Svc& operator*() { return *service; }
    Svc* service;
};

class RpcServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Component::initComponentFramework(); }

    CFakeThing m_thing;
};

TEST_F(RpcServiceTest, SessionBoundSelectsItsOwnInstance)
{
    DVRIPTest::TFakeFactory<IFakeThing> factory(&m_thing);
    Opened<CSessionThing> s;
    const std::string id = std::to_string(Component::getObjectId(&m_thing));
    struct Case {
        std::string object;  // the request's "object" member, "" for none
        bool passes;
    } cases[] = {
        {"", true}, {"\"object\":0,", true}, {"\"object\":false,", true}, {"\"object\":" + id + ",", true},
        {"\"object\":5,", false}, {"\"object\":\"0\",", false}, {"\"object\":1.5,", false},
        {"\"object\":null,", false},
    };
    for (const Case& c : cases) {
        const Answer a = call(*s, "{" + c.object + "\"method\":\"thing.poke\",\"params\":{\"value\":7}}");
        EXPECT_EQ(a.response["result"], c.passes) << c.object;
        EXPECT_EQ(a.error, c.passes ? kUnknown : kInvalidRequest) << c.object;
    }
    // The object test comes first, the parameters after it.
    EXPECT_EQ(call(*s, "{\"object\":5,\"method\":\"thing.poke\"}").error, kInvalidRequest);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\"}").error, kInvalidParam);
    // Destroy keeps the session's instance.
    EXPECT_EQ(call(*s, "{\"method\":\"thing.destroy\"}").response["result"], true);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.destroy\"}").response["result"], true);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.factory.instance\"}").response["result"], Json::UInt(std::stoul(id)));
    // Readers take 32-bit words: -1 is the token 4294967295, 2^32 is a real.
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\",\"params\":{\"value\":-1}}").response["result"], true);
    EXPECT_EQ(m_thing.lastPoke.load(), 4294967295u);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\",\"params\":{\"value\":2147483648}}").response["result"], true);
    EXPECT_EQ(m_thing.lastPoke.load(), 2147483648u);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\",\"params\":{\"value\":4294967296}}").error, kInvalidParam);
}

TEST_F(RpcServiceTest, WithoutAnInstanceEverySessionMethodIsAnInvalidRequest)
{
    Opened<CSessionThing> s;  // no factory: nothing to bind
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\",\"params\":[1]}").error, kInvalidRequest);
    EXPECT_EQ(call(*s, "{\"method\":\"thing.destroy\"}").error, kInvalidRequest);
    const Answer instance = call(*s, "{\"method\":\"thing.factory.instance\"}");
    EXPECT_EQ(instance.response["result"], Json::UInt(0));
    EXPECT_EQ(instance.error, 0x10030000u);  // the lookup's own error
    const Answer list = call(*s, "{\"method\":\"thing.listMethod\"}");
    EXPECT_EQ(Utils::jsonWriteCompact(list.response),
              "{\"params\":{\"method\":[\"thing.factory.instance\",\"thing.destroy\",\"thing.poke\","
              "\"thing.listMethod\"]},\"result\":true}\n");
    // The bare name every service answers: all names in byte order, under
    // "Method". Sessions route by service name, so no peer reaches it.
    const Answer bare = call(*s, "{\"method\":\"listMethod\"}");
    EXPECT_EQ(Utils::jsonWriteCompact(bare.response["params"]),
              "{\"Method\":[\"listMethod\",\"thing.destroy\",\"thing.factory.instance\",\"thing.listMethod\","
              "\"thing.poke\"]}\n");
    // A late factory: "factory.instance" binds it.
    DVRIPTest::TFakeFactory<IFakeThing> factory(&m_thing);
    EXPECT_NE(call(*s, "{\"method\":\"thing.factory.instance\"}").response["result"], Json::UInt(0));
    EXPECT_EQ(call(*s, "{\"method\":\"thing.poke\",\"params\":{\"value\":3}}").response["result"], true);
}

TEST_F(RpcServiceTest, ObjectBoundSelections)
{
    DVRIPTest::TFakeFactory<IFakeThing> factory(&m_thing);
    Opened<CObjectThing> s;
    EXPECT_EQ(call(*s, "{\"method\":\"thing.factory.instance\"}").error, kInvalidParam);  // no channel
    const Answer made = call(*s, "{\"method\":\"thing.factory.instance\",\"params\":{\"channel\":2}}");
    EXPECT_EQ(factory.lastChannel.load(), 2);
    const std::string id = made.response["result"].asString();
    ASSERT_NE(id, "0");
    const std::string other = std::to_string(made.response["result"].asUInt() + 1);
    struct Case {
        const char* method;
        std::string top;  // members before "method"
        uint32_t error;   // 0: passes
    } cases[] = {
        {"thing.poke", "", kInvalidRequest},
        {"thing.poke", "\"object\":0,", kInvalidRequest},
        {"thing.poke", "\"object\":\"" + id + "\",", kInvalidRequest},
        {"thing.poke", "\"object\":" + other + ",", kInvalidParam},
        {"thing.poke", "\"object\":" + id + ",", 0},
        // An absent object passes the first test, then is not found.
        {"thing.pokeAbsent", "", kInvalidParam},
        {"thing.pokeAbsent", "\"object\":0,", kInvalidRequest},
        {"thing.pokeAbsent", "\"object\":" + id + ",", 0},
        {"thing.pokeThis", "", kInvalidParam},
        {"thing.pokeThis", "\"object\":0,", kInvalidParam},
        {"thing.pokeThis", "\"object\":" + id + ",", 0},
    };
    for (const Case& c : cases) {
        const Answer a = call(*s, "{" + c.top + "\"method\":\"" + c.method + "\",\"params\":{\"value\":9}}");
        EXPECT_EQ(a.response["result"], c.error == 0) << c.method << " " << c.top;
        EXPECT_EQ(a.error, c.error == 0 ? kUnknown : c.error) << c.method << " " << c.top;
    }
    const Answer self = call(*s, "{\"object\":" + other + ",\"method\":\"thing.pokeThis\",\"params\":{\"value\":9,"
                                 "\"this\":" + id + "}}");
    EXPECT_EQ(self.response["result"], true);

    // ".params.channel": only an integer or a boolean names a channel, whose
    // instance of the session's target class replaces the object; a service
    // without a session has no target class, so that finds nothing.
    struct ChannelCase {
        const char* channel;
        uint32_t error;
    } channels[] = {{"2.0", 0}, {"\"2\"", 0}, {"-1", 0}, {"true", kInvalidParam}, {"0", kInvalidParam}};
    for (const ChannelCase& c : channels) {
        const Answer a = call(*s, "{\"object\":" + id + ",\"method\":\"thing.pokeChannel\",\"params\":{\"value\":9,"
                                  "\"channel\":" + c.channel + "}}");
        EXPECT_EQ(a.error, c.error == 0 ? kUnknown : c.error) << c.channel;
    }

    // The same instance twice is two entries: destroy answers true twice,
    // then the id is unknown.
    call(*s, "{\"method\":\"thing.factory.instance\",\"params\":{\"channel\":0}}");
    const std::string destroy = "{\"object\":" + id + ",\"method\":\"thing.destroy\"}";
    EXPECT_EQ(call(*s, destroy).response["result"], true);
    EXPECT_EQ(call(*s, destroy).response["result"], true);
    const Answer gone = call(*s, destroy);
    EXPECT_EQ(gone.response["result"], false);
    EXPECT_EQ(gone.error, kInvalidParam);
    const Answer collect = call(*s, "{\"method\":\"thing.getCollect\"}");
    EXPECT_EQ(Utils::jsonWriteCompact(collect.response), "{\"params\":{\"channels\":3},\"result\":true}\n");
}

// A call that runs while "factory.instance" replaces the session's instance
// works on the instance it selected, which stays alive until it returns.
TEST_F(RpcServiceTest, ReplacingTheSessionInstanceWhileCallsRun)
{
    Fakes::CFreshThingFactory factory;
    Opened<CSessionThing> s;
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread replacer([&] {
        while (!stop)
            call(*s, "{\"method\":\"thing.factory.instance\"}");
    });
    for (int i = 0; i < 2000; ++i)
        if (call(*s, "{\"method\":\"thing.poke\",\"params\":{\"value\":1}}").response["result"] != true)
            ++refused;
    stop = true;
    replacer.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(Fakes::CFreshThing::alive().load(), 1);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
