// A JSON-RPC service of the tests ("testGroup", methods "test.*") for the
// 0xF6 adaptor and handler tests: echo, a long reply, a failure asking for
// a reboot, and a subscription whose "fire" sends "client.notifyTest".
#pragma once

#include <string>

#include <json/value.h>

#include "infra/memory/Packet.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace Zolva {
namespace F6Test {

class TestService : public RPCFramework::CRPCServiceBase {
public:
    typedef Memory::CPacket CPacket;

    int Init(const Json::Value&) override
    {
        AddMethod("test.echo", &TestService::echo);
        AddMethod("test.big", &TestService::big);
        AddMethod("test.fail", &TestService::fail);
        AddMethod("test.attach", &TestService::attach);
        AddMethod("test.fire", &TestService::fire);
        AddMethod("test.detach", &TestService::detach);
        return 0;
    }
    int echo(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        response["params"] = request["params"];
        return RPCFramework::CALL_REPLY;
    }
    // "params"."blob": "size" bytes of text.
    int big(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        response["params"]["blob"] = std::string(request["params"]["size"].asUInt(), 'z');
        return RPCFramework::CALL_REPLY;
    }
    int fail(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = false;
        response["error"]["code"] = 268959743;
        response["params"]["options"].append("NeedReboot");
        return RPCFramework::CALL_REPLY;
    }
    int attach(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        response["params"]["SID"] = AllocSID();
        return RPCFramework::CALL_REPLY;
    }
    int fire(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        Json::Value note(Json::objectValue);
        note["method"] = "client.notifyTest";
        note["params"]["SID"] = request["params"]["SID"];
        note["params"]["n"] = request["params"]["n"];
        Notify(note, nullptr, 1);
        response["result"] = true;
        return RPCFramework::CALL_REPLY;
    }
    int detach(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        return RPCFramework::CALL_REPLY;
    }
};

class TestSupplier : public RPCFramework::CServiceSupplier {
public:
    int GetRouteMap(Json::Value& routeMap) override
    {
        routeMap["Service"] = "testGroup";
        routeMap["SubServices"].append("test");
        return 0;
    }
    RPCFramework::CRPCServiceBase* CreateService() override { return new TestService; }
};

}  // namespace F6Test
}  // namespace Zolva
