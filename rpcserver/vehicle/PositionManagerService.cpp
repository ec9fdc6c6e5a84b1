#include "rpcserver/vehicle/PositionManagerService.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

namespace {

typedef CPositionManagerService S;

const S::Row kMethods[] = {
    {"PositionManager.factory.instance", Select::none, &S::factoryInstance},
    {"PositionManager.destroy", Select::own, &S::stdDestroy},
    {"PositionManager.setStatus", Select::own, &S::setStatus},
    {"PositionManager.getVehicleStateInfo", Select::own, &S::getVehicleStateInfo},
    {"PositionManager.getStatus", Select::own, &S::getStatus},
    {"PositionManager.listMethod", Select::none, &S::stdListMethod},
};

// v truncated toward zero into T; false when the result does not fit (or v
// is not a number), where a plain conversion would be undefined.
template <class T>
bool truncate(double v, T& out)
{
    const double t = std::trunc(v);
    const double low = static_cast<double>(std::numeric_limits<T>::min());  // -2^(n-1), exact
    if (!(t >= low && t < -low))
        return false;
    out = static_cast<T>(t);
    return true;
}

std::string statusPath(const char* member)
{
    return std::string(".params.status.") + member;
}

// ".params.status.<member>" as [degrees, minutes, seconds] in degrees; false
// when it is not an array of three.
bool readDegrees(const Json::Value& request, const char* member, double& degrees)
{
    const std::string path = statusPath(member);
    const Json::Value v = getParam<Json::Value>(request, path.c_str(), Json::Value());
    if (!v.isArray() || v.size() != 3)
        return false;
    const unsigned int d = getParam<unsigned int>(request, (path + "[0]").c_str(), 0u);
    const unsigned int m = getParam<unsigned int>(request, (path + "[1]").c_str(), 0u);
    const double s = getParam<double>(request, (path + "[2]").c_str(), 0.0);
    degrees = d + m / 60.0 + s / 3600.0;
    return true;
}

// A coordinate in 0..2*half degrees folded into -half..half, in millionths.
bool foldDegrees(double v, double half, int32_t& out)
{
    if (!(v >= 0 && v <= 2 * half))
        return false;
    if (v == half) {
        out = static_cast<int32_t>(half * 1000000);
        return true;
    }
    return truncate((v < half ? v : v - 2 * half) * 1000000, out);
}

bool readTime(const Json::Value& request, uint32_t& packed)
{
    const Json::Value v = getParam<Json::Value>(request, ".params.status.Time", Json::Value());
    if (!v.isArray() || v.size() != 6)
        return false;
    static const int kShift[6] = {26, 22, 17, 12, 6, 0};
    static const uint32_t kMask[6] = {63, 15, 31, 31, 63, 63};
    packed = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string path = ".params.status.Time[" + std::to_string(i) + "]";
        uint32_t field = getParam<unsigned int>(request, path.c_str(), 0u);
        if (i == 0)
            field -= 2000;
        packed |= (field & kMask[i]) << kShift[i];
    }
    return true;
}

double statusReal(const Json::Value& request, const char* member)
{
    return getParam<double>(request, statusPath(member).c_str(), -1.0);
}

int statusInt(const Json::Value& request, const char* member)
{
    return getParam<int>(request, statusPath(member).c_str(), -1);
}

// [degrees, minutes, seconds] of a value in degrees.
Json::Value degreesArray(double d)
{
    Json::Value out(Json::arrayValue);
    const int64_t whole = static_cast<int64_t>(d);
    const double minutes = (d - static_cast<double>(whole)) * 60;
    const int64_t wholeMinutes = static_cast<int64_t>(minutes);
    out.append(static_cast<Json::Int64>(whole));
    out.append(static_cast<Json::Int64>(wholeMinutes));
    out.append((minutes - static_cast<double>(wholeMinutes)) * 60);
    return out;
}

} // namespace

bool readPositionStatus(const Json::Value& request, PositionStatus& status)
{
    std::memset(&status, 0, sizeof(status));
    double longitude = 0;
    double latitude = 0;
    if (!readTime(request, status.time) || !readDegrees(request, "Longitude", longitude) ||
        !foldDegrees(longitude, 180, status.longitude) || !readDegrees(request, "Latitude", latitude) ||
        !foldDegrees(latitude, 90, status.latitude))
        return false;
    const double altitude = statusReal(request, "Altitude");
    const double speed = statusReal(request, "Speed");
    const double bearing = statusReal(request, "Bearing");
    const double hdop = statusReal(request, "HDOP");
    const int antennas = statusInt(request, "AntennasStatus");
    const int positioning = statusInt(request, "PositioningResult");
    const int satellites = statusInt(request, "SatelliteCount");
    const int work = statusInt(request, "WorkStatus");
    if (!(bearing >= 0) || work < 0)
        return false;
    int64_t wide = 0;
    if (altitude >= 0 && !truncate(altitude * 10, status.altitude))
        return false;
    if (speed >= 0) {
        if (!truncate(speed * 1000, wide))
            return false;
        status.speed = static_cast<uint32_t>(wide);
    }
    if (hdop >= 0 && !truncate(hdop * 100, status.hdop))
        return false;
    if (!truncate(bearing * 100, wide))
        return false;
    status.bearing = static_cast<uint32_t>(wide);
    if (antennas >= 0)
        status.antennasStatus = static_cast<uint8_t>(antennas);
    if (positioning >= 0)
        status.positioningResult = static_cast<uint8_t>(positioning);
    if (satellites >= 0)
        status.satelliteCount = static_cast<uint8_t>(satellites);
    status.workStatus = static_cast<uint8_t>(work);
    return true;
}

void writePositionStatus(const PositionStatus& status, Json::Value& out)
{
    out = Json::Value(Json::objectValue);
    out["Source"] = "GPS";
    Json::Value& time = out["Time"];
    time = Json::Value(Json::arrayValue);
    static const int kShift[6] = {26, 22, 17, 12, 6, 0};
    static const uint32_t kMask[6] = {63, 15, 31, 31, 63, 63};
    for (int i = 0; i < 6; ++i)
        time.append(static_cast<Json::UInt>((status.time >> kShift[i]) & kMask[i]));
    // 64-bit sums: a stored value near the 32-bit limit must not overflow.
    out["Longitude"] = degreesArray(static_cast<double>(int64_t{status.longitude} + 180000000) / 1000000);
    out["Latitude"] = degreesArray(static_cast<double>(int64_t{status.latitude} + 90000000) / 1000000);
    out["Altitude"] = status.altitude / 10.0;
    out["Speed"] = status.speed / 1000.0;
    out["Bearing"] = status.bearing / 100.0;
    out["HDOP"] = status.hdop / 100.0;
    out["PositioningResult"] = status.positioningResult;
    out["AntennasStatus"] = status.antennasStatus;
    out["SatelliteCount"] = status.satelliteCount;
    out["WorkStatus"] = status.workStatus;
    out["AlarmPoints"] = Json::Value(Json::arrayValue);
}

CPositionManagerService::CPositionManagerService() : TRpcService(kMethods) {}

// The instance bound at Init; no new lookup.
void CPositionManagerService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    const Ptr p = bound();
    if (p)
        c.response["result"] = RPCServer::objectIdOf(p);
}

void CPositionManagerService::setStatus(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const bool enable = getParam<bool>(c.request, ".params.enable", true);
    PositionStatus status;
    if (channel < 0 || !readPositionStatus(c.request, status)) {
        invalidParam();
        return;
    }
    c.result(c.object->setStatus(channel, enable, status));
}

void CPositionManagerService::getVehicleStateInfo(Call& c)
{
    Json::Value& params = c.response["params"];
    params = Json::Value();
    c.result(c.object->getVehicleStateInfo(params));
}

void CPositionManagerService::getStatus(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    if (channel < 0) {
        invalidParam();
        return;
    }
    PositionStatus status;
    std::memset(&status, 0, sizeof(status));
    if (!c.object->getStatus(channel, status))
        return;
    c.result(true);
    writePositionStatus(status, c.response["params"]["status"]);
}

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
