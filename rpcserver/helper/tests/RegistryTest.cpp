// The service registry, the route maps of the eleven groups, and the group
// services that create, start and release a session's services.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"
#include "rpcserver/helper/GroupSupplier.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/host/StartupServices.h"
#include "rpcserver/manager/ManagerGroup.h"
#include "rpcserver/media/MediaGroup.h"
#include "rpcserver/netapp/NetAppGroup.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_RegistryTest {

using RPCFramework::CRPCServiceBase;

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

// What the fake services saw, in order: "<name>.new", "<name>.init",
// "<name>.delete".
std::vector<std::string>& events()
{
    static std::vector<std::string> list;
    return list;
}

template <int N>
class CFakeService : public CRPCServiceBase {
public:
    static const char* name();
    CFakeService() { events().push_back(std::string(name()) + ".new"); }
    ~CFakeService() override { events().push_back(std::string(name()) + ".delete"); }
    int Init(const Json::Value& authority) override
    {
        events().push_back(std::string(name()) + ".init");
        AddMethod((std::string(name()) + ".ping").c_str(), &CFakeService::ping);
        return 0;
    }
    int ping(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
    {
        response["result"] = name();
        return RPCFramework::CALL_REPLY;
    }
};
template <>
const char* CFakeService<1>::name() { return "alpha"; }
template <>
const char* CFakeService<2>::name() { return "Beta"; }
template <>
const char* CFakeService<3>::name() { return "gamma"; }

CRPCServiceBase* createNothing()
{
    return nullptr;
}


std::string joined()
{
    std::string s;
    for (const std::string& e : events())
        s += (s.empty() ? "" : " ") + e;
    events().clear();
    return s;
}

TEST(RegistryTest, FirstRegistrationWinsAndNamesAreInByteOrder)
{
    CServiceRegistry* registry = CServiceRegistry::instance();
    EXPECT_EQ(registry, CServiceRegistry::instance());
    registry->insert<CFakeService<1>>("grp", "mediaFileFind");
    registry->insert<CFakeService<1>>("grp", "mediaFile");
    registry->insert<CFakeService<1>>("grp", "DockUser");
    registry->insert<CFakeService<2>>("grp", "mediaFile");  // second registration of a name: ignored
    Json::Value names = J("[\"kept\"]");
    registry->getServiceNames("grp", names);
    EXPECT_EQ(names, J(R"(["kept","DockUser","mediaFile","mediaFileFind"])"));

    Json::Value untouched = J("[1]");
    registry->getServiceNames("none", untouched);
    EXPECT_EQ(untouched, J("[1]"));

    // The first creator stays: the group service gets the alpha service.
    CServiceRegistry::instance()->insert("manager", "configManager", ServiceCreator(&createService<CFakeService<1>>));
    CServiceRegistry::instance()->insert("manager", "configManager", ServiceCreator(&createService<CFakeService<2>>));
    Manager::ManagerSvr::CManagerComponentService group;
    group.Init(Json::Value());
    EXPECT_EQ(joined(), "alpha.new alpha.init");
}

// Every row the program registers, with a creator standing in for the
// services the program does not have yet.
TEST(RegistryTest, RouteMapsOfTheElevenGroups)
{
    size_t count = 0;
    const ServiceEntry* services = startupServices(count);
    ASSERT_EQ(count, 47u);
    const char* firstRows[][2] = {{"manager", "configManager"}, {"manager", "console"}, {"manager", "eventManager"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(services[i].group, firstRows[i][0]);
        EXPECT_STREQ(services[i].name, firstRows[i][1]);
    }
    EXPECT_STREQ(services[11].group, "Func");
    EXPECT_STREQ(services[11].name, "OSDManager");
    EXPECT_STREQ(services[46].name, "MonitorTransSender");
    for (size_t i = 0; i < count; ++i)
        CServiceRegistry::instance()->insert(services[i].group, services[i].name, ServiceCreator(&createNothing));
    const char* groupOwned[][2] = {{"Vehicle", "PositionManager"}, {"Vehicle", "GpsControl"}, {"Vehicle", "Gyro"},
                                   {"Vehicle", "VehicleKeyConfig"}, {"SecurityApp", "PasswdFind"}};
    for (auto& row : groupOwned)
        CServiceRegistry::instance()->insert(row[0], row[1], ServiceCreator(&createNothing));

    size_t supplierCount = 0;
    const SupplierEntry* suppliers = startupSuppliers(supplierCount);
    ASSERT_EQ(supplierCount, 11u);
    const char* keys[] = {"manager", "media",   "netapp", "comm",        "storage",    "Intelli",
                          "recordManager", "VideoInAnalyse", "Vehicle", "Func", "SecurityApp"};
    const char* expected[] = {
        R"({"Service":"manager","SubServices":["DockUser","IntervideoManager","configManager","console",)"
        R"("eventManager","locales","log","magicBox","printLog","upgrader","userManager"]})",
        R"({"Service":"media","SubServices":["LensManager","VideoProcessManager","devAudioDetect","devAudioEncode",)"
        R"("devAudioInput","devAudioOutput","devVideoDetect","devVideoEncode","devVideoInput","devVideoOutput",)"
        R"("encode","speak"]})",
        R"({"Service":"netApp","SubServices":["CertManager","Nat","UPnPPortmap","ddnsClient","deviceDiscovery",)"
        R"("mobile","netApp"]})",
        R"({"Service":"comm","SubServices":["alarm","ptz"]})",
        R"({"Service":"storage","SubServices":["FtpTest","devStorage","mediaFile","mediaFileFind","storage",)"
        R"("workDirectory"]})",
        R"({"Service":"Intelli","SubServices":["HeatMap","devVideoAnalyse","intelli","videoStatServer"]})",
        R"({"Service":"recordManager","SubServices":["recordManager"]})",
        R"({"Service":"VideoInAnalyse","SubServices":["VideoInAnalyse"]})",
        R"({"Service":"Vehicle","SubServices":["GpsControl","Gyro","PositionManager","VehicleKeyConfig"]})",
        R"({"Service":"Func","SubServices":["MonitorTransSender","OSDManager","PlayTransSender"]})",
        R"({"Service":"SecurityApp","SubServices":["PasswdFind"]})",
    };
    for (size_t i = 0; i < supplierCount; ++i) {
        EXPECT_STREQ(suppliers[i].key, keys[i]);
        RPCFramework::CServiceSupplier* supplier = suppliers[i].create();
        ASSERT_NE(supplier, nullptr);
        Json::Value map;
        EXPECT_EQ(supplier->GetRouteMap(map), 0);
        EXPECT_EQ(map, J(expected[i])) << keys[i] << ": " << Utils::jsonWriteCompact(map);
        CRPCServiceBase* groupService = supplier->CreateService();
        EXPECT_NE(groupService, nullptr);
        delete groupService;
        delete supplier;
    }
}

TEST(RegistryTest, EmptyGroupHasAnEmptyServiceList)
{
    Json::Value map = J("{\"stale\":1}");
    makeGroupRouteMap("comm", map);
    EXPECT_EQ(map, J(R"({"Service":"comm","SubServices":[]})"));
}

TEST(RegistryTest, DeferredGroupStartsItsServicesOnceAtTheFirstInit)
{
    CServiceRegistry* registry = CServiceRegistry::instance();
    registry->insert<CFakeService<1>>("manager", "alpha");
    registry->insert<CFakeService<2>>("manager", "Beta");
    registry->insert<CFakeService<3>>("manager", "gamma");
    registry->insert("manager", "zeta", ServiceCreator(&createNothing));  // allocation failure: left out
    registry->insert("manager", "omega", ServiceCreator());              // no creator at all

    // Destroyed before its first Init: nothing was created.
    delete new Manager::ManagerSvr::CManagerComponentService;
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(registry->liveGroupCount("manager"), 0u);

    auto* first = new Manager::ManagerSvr::CManagerComponentService;
    auto* second = new Manager::ManagerSvr::CManagerComponentService;
    first->Init(Json::Value());
    EXPECT_EQ(joined(), "Beta.new alpha.new gamma.new Beta.init alpha.init gamma.init");
    first->Init(Json::Value());
    EXPECT_EQ(joined(), "");
    second->Init(Json::Value());
    EXPECT_EQ(registry->liveGroupCount("manager"), 2u);
    joined();

    // The group service routes to its own children.
    Json::Value request = J(R"({"method":"gamma.ping"})");
    Json::Value reply;
    Memory::CPacket in, out;
    EXPECT_EQ(first->_Method_Call(request, in, reply, out), RPCFramework::CALL_REPLY);
    EXPECT_EQ(reply["result"], "gamma");

    delete first;
    EXPECT_EQ(joined(), "Beta.delete alpha.delete gamma.delete");
    EXPECT_EQ(registry->liveGroupCount("manager"), 1u);
    delete second;
    EXPECT_EQ(registry->liveGroupCount("manager"), 0u);
}

TEST(RegistryTest, EagerMediaGroupCreatesAtConstructionAndStartsAtEveryInit)
{
    CServiceRegistry* registry = CServiceRegistry::instance();
    registry->insert<CFakeService<1>>("media", "alpha");
    registry->insert<CFakeService<3>>("media", "gamma");
    auto* group = new Media::MediaSvr::CMediaComponentService;
    EXPECT_EQ(joined(), "alpha.new gamma.new");
    EXPECT_EQ(registry->liveGroupCount("media"), 1u);
    group->Init(Json::Value());
    group->Init(Json::Value());
    EXPECT_EQ(joined(), "alpha.init gamma.init alpha.init gamma.init");
    delete group;
    EXPECT_EQ(joined(), "alpha.delete gamma.delete");
    EXPECT_EQ(registry->liveGroupCount("media"), 0u);
}

TEST(RegistryTest, NetAppSupplierServesTheGroupNetApp)
{
    CServiceRegistry::instance()->insert<CFakeService<1>>("netApp", "netApp");
    RPCFramework::CServiceSupplier* supplier = NetApp::NetAppSvr::createNetAppSupplier();
    Json::Value map;
    supplier->GetRouteMap(map);
    EXPECT_EQ(map, J(R"({"Service":"netApp","SubServices":["netApp"]})"));
    CRPCServiceBase* group = supplier->CreateService();
    group->Init(Json::Value());
    EXPECT_EQ(joined(), "alpha.new alpha.init");
    delete group;
    delete supplier;
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
