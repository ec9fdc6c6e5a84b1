#include "rpcserver/helper/RemoteDeviceImp.h"

#include <cstdlib>
#include <cstring>

#include <json/value.h>

#include "infra/component/Component.h"
#include "infra/infra3/Assert.h"
#include "infra/utils/JsonRead.h"
#include "app/local/IRemoteDeviceManager.h"

namespace Zolva {
namespace RPCServer {

namespace {

using DeviceManager::IRemoteDeviceManager;

bool isNonEmptyString(const Json::Value& config, const char* name)
{
    const Json::Value* v = config.find(name, name + std::strlen(name));
    return v != nullptr && v->isString() && !v->asString().empty();
}

bool isNonZeroPort(const Json::Value& config, const char* name)
{
    const Json::Value* v = config.find(name, name + std::strlen(name));
    if (v == nullptr)
        return false;
    const Json::ValueType t = v->type();
    if (t != Json::intValue && t != Json::uintValue && t != Json::booleanValue)
        return false;
    return Utils::jsonToInt64(*v) != 0;
}

uint32_t portOf(const Json::Value& config, const char* name)
{
    const Json::Value* v = config.find(name, name + std::strlen(name));
    return v != nullptr ? Utils::jsonToUInt(*v) : 0;
}

char* copyText(const Json::Value& config, const char* name)
{
    return ::strdup(Utils::jsonGetString(config, name).c_str());
}

void freeText(const char*& text)
{
    std::free(const_cast<char*>(text));
    text = nullptr;
}

bool askManager(const Component::TComPtr<IRemoteDeviceManager>& manager, const char* deviceId,
                Json::Value& config)
{
    if (!manager)
        return false;
    config = Json::Value();
    return manager->getDeviceConfig(deviceId, config);
}

} // namespace

CRemoteDeviceImp* CRemoteDeviceImp::instance()
{
    static CRemoteDeviceImp* const instance_ = new CRemoteDeviceImp;
    ZOLVA_ASSERT(instance_ != NULL);
    return instance_;
}

bool CRemoteDeviceImp::getRemoteDeviceInfo(const char* deviceId, const Component::ClassID& classId,
                                           const Component::ServerInfo& server, Component::ServerInfo& info,
                                           std::string& deviceClass)
{
    if (deviceId == nullptr)
        return false;
    Json::Value config;
    if (!askManager(Component::getComponentInstance<IRemoteDeviceManager>(classId, server), deviceId, config))
        return false;
    return fillFromConfig(config, info, deviceClass);
}

bool CRemoteDeviceImp::getRemoteDeviceInfo(const char* deviceId, const Component::ClassID& classId, int clientId,
                                           Component::ServerInfo& info, std::string& deviceClass)
{
    if (deviceId == nullptr)
        return false;
    Component::IClient* client = nullptr;
    Component::IFactoryUnknown* unknown = Component::Detail::CComponentHelper::getComponentFactoryById(
        IRemoteDeviceManager::iid(), classId, clientId, client);
    IRemoteDeviceManager::IFactory* factory = dynamic_cast<IRemoteDeviceManager::IFactory*>(unknown);
    Component::TComPtr<IRemoteDeviceManager> manager;
    if (factory != nullptr)
        manager = Component::Detail::wrapInstanceObject<IRemoteDeviceManager>(factory->create(), client);
    else if (client != nullptr)
        Component::Detail::releaseUnknown(client);
    Json::Value config;
    if (!askManager(manager, deviceId, config))
        return false;
    return fillFromConfig(config, info, deviceClass);
}

bool CRemoteDeviceImp::fillFromConfig(const Json::Value& config, Component::ServerInfo& info,
                                      std::string& deviceClass)
{
    if (!config.isObject())
        return false;
    const Json::Value* enable = config.find("Enable", "Enable" + 6);
    if (enable == nullptr || !enable->isBool() || !enable->asBool())
        return false;
    if (!isNonEmptyString(config, "Address"))
        return false;
    if (!isNonZeroPort(config, "Port") && !isNonZeroPort(config, "HttpPort"))
        return false;
    if (!isNonEmptyString(config, "ProtocolType") || !isNonEmptyString(config, "UserName") ||
        !isNonEmptyString(config, "Password"))
        return false;

    info.address = copyText(config, "Address");
    info.userName = copyText(config, "UserName");
    info.password = copyText(config, "Password");
    uint32_t port = portOf(config, "Port");

    std::string protocol = Utils::jsonGetString(config, "ProtocolType");
    if (protocol.empty())
        return false;
    if (protocol == "Private")
        protocol = "Zolva2";
    // The device family's own protocols use "Port", any other "HttpPort".
    if (protocol.compare(0, 5, "Zolva") != 0)
        port = portOf(config, "HttpPort");

    info.port = static_cast<int32_t>(port);
    deviceClass = protocol;
    return true;
}

void CRemoteDeviceImp::freeServerInfo(Component::ServerInfo& info)
{
    freeText(info.address);
    freeText(info.userName);
    freeText(info.password);
    freeText(info.deviceId);
}

} // namespace RPCServer
} // namespace Zolva
