#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/infra3/Error.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace Zolva {
namespace RPCFramework {
namespace vl_test_RPCServiceBaseTest {

using Memory::CPacket;

class CTestChild : public CRPCServiceBase {
public:
    CTestChild()
    {
        AddMethod("configManager.getConfig", &CTestChild::getConfig, "reads a table", "name");
        AddMethod("configManager.login", &CTestChild::login);
    }
    int getConfig(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        response["params"]["who"] = "child";
        return CALL_REPLY;
    }
    int second(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = "second";
        return CALL_REPLY;
    }
    int login(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        Json::Value authority;
        authority["UserName"] = "admin";
        SetAuthority(authority);
        response["result"] = true;
        return CALL_LOGIN_DONE;
    }
};

Json::Value request(const char* method)
{
    Json::Value r;
    r["method"] = method;
    r["id"] = 1;
    return r;
}

int call(CRPCServiceBase& service, const char* method, Json::Value& response)
{
    CPacket in;
    CPacket out;
    response = Json::Value();
    return service._Method_Call(request(method), in, response, out);
}

TEST(RPCServiceBase, MethodsAreRegisteredOnce)
{
    CTestChild child;
    EXPECT_EQ(child.AddMethod("configManager.getConfig", &CTestChild::second), -1);
    Json::Value response;
    EXPECT_EQ(call(child, "configManager.getConfig", response), CALL_REPLY);
    EXPECT_EQ(response["params"]["who"], "child");
    EXPECT_EQ(child.GetMethodHelpInfo("configManager.getConfig"), "reads a table");
    EXPECT_EQ(child.GetMethodSignature("configManager.getConfig"), "name");
    EXPECT_EQ(child.GetMethodHelpInfo("configManager.login"), "");
    EXPECT_EQ(child.GetMethodSignature("nothing.here"), "");

    Json::Value names;
    CPacket none;
    EXPECT_EQ(child.ListMethods(Json::Value(), none, names, none), CALL_REPLY);
    ASSERT_EQ(names["params"]["Method"].size(), 3u);
    EXPECT_EQ(names["params"]["Method"][0], "configManager.getConfig");
    EXPECT_EQ(names["params"]["Method"][1], "configManager.login");
    EXPECT_EQ(names["params"]["Method"][2], "listMethod");
}

TEST(RPCServiceBase, GroupPassesCallsToItsChildren)
{
    CRPCServiceBase group;
    CTestChild* child = new CTestChild;
    child->SetUpperService(&group);
    ASSERT_EQ(group.AddSubService("configManager", child), 0);
    EXPECT_EQ(group.AddSubService("configManager", child), -1);
    EXPECT_EQ(group.GetSubService("configManager.getConfig"), child);
    EXPECT_EQ(group.GetSubService("configManager"), nullptr);
    EXPECT_EQ(group.GetSubService("other.x"), nullptr);

    Json::Value response;
    EXPECT_EQ(call(group, "configManager.getConfig", response), CALL_REPLY);
    EXPECT_EQ(response["params"]["who"], "child");

    // Known child, unknown method: the child answers "Method not found!".
    Infra::setLastError(0);
    EXPECT_EQ(call(group, "configManager.nothing", response), CALL_REPLY);
    EXPECT_EQ(response["result"], false);
    EXPECT_EQ(Infra::getLastError(), RPC_ERROR_METHOD_NOT_FOUND);

    // Neither method nor child, or a name without a point.
    Infra::setLastError(0);
    EXPECT_EQ(call(group, "userManager.x", response), CALL_REPLY);
    EXPECT_EQ(Infra::getLastError(), RPC_ERROR_METHOD_NOT_FOUND);
    EXPECT_EQ(call(group, "nodot", response), CALL_REPLY);

    // A child's login leaves its authority in the group.
    EXPECT_EQ(call(group, "configManager.login", response), CALL_LOGIN_DONE);
    Json::Value authority;
    group.GetAuthority(authority);
    EXPECT_EQ(authority["UserName"], "admin");
    child->Close();
}

TEST(RPCServiceBase, DetachedForwardersAnswerTheirDetachedValues)
{
    CRPCServiceBase parent;
    CTestChild* child = new CTestChild;
    child->SetUpperService(&parent);
    for (CRPCServiceBase* s : {static_cast<CRPCServiceBase*>(&parent), static_cast<CRPCServiceBase*>(child)}) {
        Json::Value message;
        message["method"] = "client.notify";
        EXPECT_EQ(s->Notify(message, nullptr, 1), -1);
        EXPECT_EQ(s->SendStream(message, nullptr, nullptr), -1);
        EXPECT_EQ(s->AllocSID(), -1);
        EXPECT_EQ(s->AllocSessionID(), -1);
        EXPECT_EQ(s->GetClientID(), -1);
        EXPECT_EQ(s->SetClientID(3), -1);
        EXPECT_EQ(s->SetTargetClassID(Component::ClassID("Local")), -1);
        EXPECT_STREQ(s->GetTargetClassID().name, "");
        EXPECT_FALSE(s->IsNetworkSession());
        char address[16] = {};
        s->GetPeerAddress(address, sizeof address);
        EXPECT_STREQ(address, "");
        s->CloseSession();
    }
    EXPECT_EQ(child->EnterCall(true), 1);
    EXPECT_EQ(child->EnterCall(true), 2);
    EXPECT_EQ(child->EnterCall(false), 1);
    EXPECT_EQ(child->GetCallCount(), 1);
    child->Close();
}

TEST(GlobalServiceSupplier, RouteMapAndOneServicePerCall)
{
    CGlobalServiceSupplier* supplier = createGlobalServiceSupplier();
    ASSERT_NE(supplier, nullptr);
    Json::Value routeMap;
    EXPECT_EQ(supplier->GetRouteMap(routeMap), 0);
    EXPECT_EQ(routeMap["Service"], "global");
    ASSERT_TRUE(routeMap["SubServices"].isArray());
    EXPECT_EQ(routeMap["SubServices"][0], "global");
    delete supplier;
}

} // namespace
} // namespace RPCFramework
} // namespace Zolva
