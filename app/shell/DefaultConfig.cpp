#include "app/shell/DefaultConfig.h"

#include <json/value.h>

#include <cstring>

#include "app/gui/ServiceDefaults.h"
#include "app/local/IConfigManager.h"
#include "app/local/LoginDigest.h"
#include "infra/component/Component.h"
#include "platform/system/LocalAddress.h"

namespace Zolva {
namespace Service {

using Manager::IConfigManager;

std::string defaultRegisterServer()
{
    return Gui::kDefaultRegisterServerAddress;
}

std::string defaultServicePassword()
{
    return Gui::defaultServicePassword();
}

bool getFirstAdapterIp(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return false;
    const std::vector<std::string> addresses = Platform::localIPv4Addresses();
    if (addresses.empty())
        return false;
    const std::string& first = addresses.front();
    const size_t n = first.size() < size - 1 ? first.size() : size - 1;
    std::memcpy(buffer, first.data(), n);
    buffer[n] = '\0';
    return true;
}

namespace {

Json::Value dvripDefaults()
{
    Json::Value table(Json::objectValue);
    table["MCASTAddress"] = "239.255.42.42";
    table["MCASTEnable"] = false;
    table["MCASTPort"] = 36666;
    table["MonMode"] = "TCP";
    table["MaxConnections"] = 10;
    // Seconds a DVRIP connection may take to log in, as JSON-RPC's
    // "LoginTimeout" of "_RPCServer_".
    table["LoginTimeout"] = 60;
    table["SSLPort"] = 37776;
    table["StreamPolicy"] = "None";
    table["TCPPort"] = kDefaultTcpPort;
    table["UDPPort"] = kDefaultUdpPort;
    Json::Value server(Json::objectValue);
    server["Address"] = defaultRegisterServer();
    server["Port"] = kDefaultRegisterPort;
    Json::Value reg(Json::objectValue);
    reg["DeviceID"] = kDefaultDeviceId;
    reg["Enable"] = true;
    reg["Servers"] = Json::Value(Json::arrayValue);
    reg["Servers"].append(server);
    table["RegisterServer"] = reg;
    return table;
}

Json::Value serviceDefaults()
{
    Json::Value table(Json::objectValue);
    table["SrvName"] = kDefaultServerName;
    table["Name"] = kDefaultAccount;
    table["Password"] = Manager::scramblePassword(defaultServicePassword());
    return table;
}

} // namespace

bool setDefaultConfig()
{
    Component::TComPtr<IConfigManager> config = Component::getLocalInstance<IConfigManager>();
    if (!config)
        return false;
    int options = IConfigManager::localCaller;
    const int flags = IConfigManager::defaultFlags;

    Json::Value table;
    if (config->getConfig("DVRIP", table) && table.isNull())
        config->setConfig("DVRIP", dvripDefaults(), options, flags);

    table = Json::Value();
    if (config->getConfig("Network", table) && table.isNull()) {
        char address[16] = {};
        if (getFirstAdapterIp(address, sizeof address)) {
            Json::Value network(Json::objectValue);
            network["eth0"]["IPAddress"] = address;
            config->setConfig("Network", network, options, flags);
        }
    }

    table = Json::Value();
    if (config->getConfig("VideoStandard", table) && table.isNull())
        config->setConfig("VideoStandard", Json::Value("PAL"), options, flags);
    table = Json::Value();
    if (config->getConfig("Language", table) && table.isNull())
        config->setConfig("Language", Json::Value("English"), options, flags);

    // Always exactly the eight channel names, whatever the file held (an
    // object or a scalar here included): a fresh array, not the old value
    // emptied, which could not take array entries.
    table = Json::Value();
    if (config->getConfig("VideoIn", table)) {
        Json::Value channels(Json::arrayValue);
        for (int i = 0; i < kVideoInChannels; ++i) {
            Json::Value entry(Json::objectValue);
            entry["Name"] = "Channel" + std::to_string(i);
            channels.append(entry);
        }
        config->setConfig("VideoIn", channels, options, flags);
    }

    table = Json::Value();
    if (config->getConfig("Service", table) && table.isNull())
        config->setConfig("Service", serviceDefaults(), options, flags);
    return true;
}

} // namespace Service
} // namespace Zolva
