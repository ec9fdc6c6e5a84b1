// CRemoteDeviceImp: turns a request's "target" device id into the server
// description and class name of that remote device, read from the
// remote-device manager component. One stateless object per process.
#pragma once

#include <string>

#include "infra/component/ServerInfo.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCServer {

class CRemoteDeviceImp {
public:
    static CRemoteDeviceImp* instance();

    // Asks the remote-device manager found under (classId, server) for the
    // device's configuration and fills `info` (address, port, user name,
    // password, as heap copies the caller frees with freeServerInfo, also
    // after a false answer) and `deviceClass` (the protocol; "Private" reads
    // "Zolva2").
    bool getRemoteDeviceInfo(const char* deviceId, const Component::ClassID& classId,
                             const Component::ServerInfo& server, Component::ServerInfo& info,
                             std::string& deviceClass);
    // The same with the manager of a login's client (clientId -1: none).
    bool getRemoteDeviceInfo(const char* deviceId, const Component::ClassID& classId, int clientId,
                             Component::ServerInfo& info, std::string& deviceClass);
    // Frees the texts getRemoteDeviceInfo copied (and the device id) and
    // nulls them.
    void freeServerInfo(Component::ServerInfo& info);

    // Fills from a configuration as the manager returns it.
    bool fillFromConfig(const Json::Value& config, Component::ServerInfo& info, std::string& deviceClass);

    CRemoteDeviceImp(const CRemoteDeviceImp&) = delete;
    CRemoteDeviceImp& operator=(const CRemoteDeviceImp&) = delete;

private:
    CRemoteDeviceImp() = default;
};

} // namespace RPCServer
} // namespace Zolva
