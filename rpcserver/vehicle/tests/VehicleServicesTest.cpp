// The vehicle services over the program's JSON-RPC server with components
// of the test's own (judged by vehicle_client.py), the position record
// conversions, and the route maps the group suppliers publish.
#include <cstring>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/securityapp/SecurityAppGroup.h"
#include "rpcserver/vehicle/PositionManagerService.h"
#include "rpcserver/vehicle/VehicleGroup.h"
#include "rpcserver/vehicle/VehicleServices.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {
namespace vl_test_VehicleServicesTest {

const char* const kClient = "rpcserver/vehicle/tests/vehicle_client.py";

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

// Keeps the last record written; getStatus answers it (or `preset`).
class CFakePosition : public TFake<IPositionManager> {
public:
    bool getStatus(int channel, PositionStatus& status) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        status = stored;
        return channel != 9;
    }
    bool setStatus(int channel, bool enable, const PositionStatus& status) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        stored = status;
        lastEnable = enable;
        return channel != 9;
    }
    bool getVehicleStateInfo(Json::Value& params) override
    {
        params["Ignition"] = true;
        return true;
    }
    PositionStatus stored{};
    bool lastEnable = false;

private:
    std::mutex m_mutex;
};

// Answers what it was given; query writes a text and fails.
class CFakeGps : public TFake<IGpsControl> {
public:
    bool setGpsStatus(bool enable, const Json::Value& status) override
    {
        lastEnable = enable;
        lastStatus = status;
        return true;
    }
    bool setWorkMode(const Json::Value& info) override { return info.isMember("Mode"); }
    bool getCaps(const char* name, Json::Value& caps) override
    {
        caps["Name"] = name;
        return true;
    }
    bool getOrientData(const Json::Value& condition, Json::Value& info, Memory::CPacket& data) override
    {
        info = condition;
        const char bytes[] = "ORIENT";
        data = Memory::CPacket(6);
        std::memcpy(data.getBuffer(), bytes, 6);
        return true;
    }
    bool lastEnable = true;
    Json::Value lastStatus;
};

class CFakeKeyConfig : public TFake<IVehicleKeyConfig> {
public:
    bool backup() override { return true; }
    bool query(std::string& text) override
    {
        text = "written anyway";
        return false;
    }
};

class CFakeGyro : public TFake<IGyro> {
public:
    bool getData(Json::Value& detail) override
    {
        detail["X"] = 1.5;
        return true;
    }
};

class VehicleServicesTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name) { return runClient(kClient, name); }
};

TEST_F(VehicleServicesTest, WithoutComponentsTheServicesRefuseEveryCall)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(VehicleServicesTest, ServicesPassTheirParametersToTheComponents)
{
    CFakeGps gps;
    CFakeKeyConfig keys;
    CFakeGyro gyro;
    TFakeFactory<IGpsControl> gpsFactory(&gps);
    TFakeFactory<IVehicleKeyConfig> keyFactory(&keys);
    TFakeFactory<IGyro> gyroFactory(&gyro);
    startHost();
    EXPECT_EQ(run("vehicle"), 0);
    EXPECT_FALSE(gps.lastEnable);  // "enable" missing
    EXPECT_EQ(gps.lastStatus, J(R"({"Fix":1})"));
}

TEST_F(VehicleServicesTest, PositionStatusRoundTrip)
{
    CFakePosition position;
    TFakeFactory<IPositionManager> factory(&position);
    startHost();
    EXPECT_EQ(run("position"), 0);
    EXPECT_TRUE(position.lastEnable);  // "enable" missing
}

// Each row: a status object; the record it gives (0 = refused).
TEST(PositionStatusTest, ClientStatusIntoTheRecord)
{
    const char* base = R"("Time":[2018,3,2,10,20,30],"Longitude":[10,0,0],"Latitude":[10,0,0],)"
                       R"("Bearing":1,"WorkStatus":2)";
    struct Row {
        const char* extra;  // replaces or adds members of `base`
        bool ok;
        const char* member;
        int64_t value;
    } rows[] = {
        {"", true, "time", (18u << 26) | (3u << 22) | (2u << 17) | (10u << 12) | (20u << 6) | 30u},
        {R"("Longitude":[190,30,0])", true, "longitude", -169500000},
        {R"("Longitude":[180,0,0])", true, "longitude", 180000000},
        {R"("Longitude":[179,59,59.9999])", true, "longitude", 179999999},
        {R"("Longitude":[360,0,1])", false, "", 0},
        {R"("Longitude":{"a":1})", false, "", 0},
        {R"("Longitude":[1,2])", false, "", 0},
        {R"("Longitude":[0,0,-3600.5])", false, "", 0},
        {R"("Latitude":[30,0,0])", true, "latitude", 30000000},
        {R"("Latitude":[90,0,0])", true, "latitude", 90000000},
        {R"("Latitude":[100,0,0])", true, "latitude", -80000000},
        {R"("Latitude":[180,0,0.5])", false, "", 0},
        {R"("Time":[2018,3,2,10,20])", false, "", 0},
        {R"("Time":[1999,0,0,0,0,0])", true, "time", 63u << 26},
        {R"("Speed":12.3456)", true, "speed", 12345},
        {R"("Speed":5000000)", true, "speed", static_cast<uint32_t>(5000000000LL)},
        {R"("Altitude":12.34)", true, "altitude", 123},
        {R"("Altitude":-5)", true, "altitude", 0},
        {"", true, "altitude", 0},
        {R"("HDOP":1.5)", true, "hdop", 150},
        {R"("Bearing":359.5)", true, "bearing", 35950},
        {R"("Bearing":-1)", false, "", 0},
        {R"("Bearing":"1")", false, "", 0},
        {R"("WorkStatus":-1)", false, "", 0},
        {R"("WorkStatus":258)", true, "workStatus", 2},
        {R"("SatelliteCount":7,"AntennasStatus":-3)", true, "satelliteCount", 7},
        // Products that fit no conversion are refused, not converted.
        {R"("Speed":1e300)", false, "", 0},
        {R"("Bearing":1e300)", false, "", 0},
        {R"("Altitude":1e300)", false, "", 0},
        {R"("HDOP":1e300)", false, "", 0},
        {R"("Altitude":214748365)", false, "", 0},
    };
    for (const Row& row : rows) {
        std::string status = std::string("{") + base + "}";
        Json::Value request;
        request["params"]["status"] = J(status.c_str());
        if (row.extra[0] != '\0') {
            const Json::Value extra = J((std::string("{") + row.extra + "}").c_str());
            for (const std::string& name : extra.getMemberNames())
                request["params"]["status"][name] = extra[name];
        }
        PositionStatus record;
        std::memset(&record, 0xAB, sizeof(record));
        ASSERT_EQ(readPositionStatus(request, record), row.ok) << row.extra;
        if (!row.ok)
            continue;
        const std::string m = row.member;
        const int64_t got = m == "time"        ? int64_t{record.time}
                            : m == "longitude" ? int64_t{record.longitude}
                            : m == "latitude"  ? int64_t{record.latitude}
                            : m == "speed"     ? int64_t{record.speed}
                            : m == "altitude"  ? int64_t{record.altitude}
                            : m == "hdop"      ? int64_t{record.hdop}
                            : m == "bearing"   ? int64_t{record.bearing}
                            : m == "workStatus" ? int64_t{record.workStatus}
                                                : int64_t{record.satelliteCount};
        EXPECT_EQ(got, row.value) << row.extra;
        EXPECT_EQ(record.antennasStatus, 0) << row.extra;
        EXPECT_EQ(record.reserved[31], 0) << row.extra;
    }
}

TEST(PositionStatusTest, RecordIntoTheClientStatus)
{
    PositionStatus record;
    std::memset(&record, 0, sizeof(record));
    record.time = (18u << 26) | (3u << 22) | (2u << 17) | (10u << 12) | (20u << 6) | 30u;
    record.latitude = 30000000;
    record.longitude = -169500000;
    record.speed = 12345;
    record.bearing = 0xFFFFFFFFu;  // unsigned
    record.altitude = -25;
    record.hdop = 150;
    record.workStatus = 200;
    Json::Value out;
    writePositionStatus(record, out);
    EXPECT_EQ(Utils::jsonWriteCompact(out), Utils::jsonWriteCompact(J(R"({"Source":"GPS","Time":[18,3,2,10,20,30],"Longitude":[10,30,0.0],)"
                     R"("Latitude":[120,0,0.0],"Altitude":-2.5,"Speed":12.345,"Bearing":42949672.95,)"
                     R"("HDOP":1.5,"PositioningResult":0,"AntennasStatus":0,"SatelliteCount":0,)"
                     R"("WorkStatus":200,"AlarmPoints":[]})")));
    // Stored values at the 32-bit ends are shifted without overflow.
    record.longitude = 2147483647;
    record.latitude = -2147483647 - 1;
    writePositionStatus(record, out);
    EXPECT_EQ(out["Longitude"][0], 2327);
    EXPECT_EQ(out["Latitude"][0], -2057);
}

TEST(VehicleGroupTest, SuppliersRegisterTheirServices)
{
    RPCFramework::CServiceSupplier* vehicle = createVehicleSupplier();
    RPCFramework::CServiceSupplier* security = SecurityApp::SecurityAppSvr::createSecurityAppSupplier();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(security, nullptr);
    Json::Value map;
    EXPECT_EQ(vehicle->GetRouteMap(map), 0);
    EXPECT_EQ(map, J(R"({"Service":"Vehicle","SubServices":["GpsControl","Gyro","PositionManager","VehicleKeyConfig"]})"));
    EXPECT_EQ(security->GetRouteMap(map), 0);
    EXPECT_EQ(map, J(R"({"Service":"SecurityApp","SubServices":["PasswdFind"]})"));
    delete vehicle;
    delete security;
}

} // namespace
} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
