// CSystemOperatorService: the JSON-RPC service "magicBox" of the group
// "manager": the device's identity, product definition, system figures and
// system control through the session's product-definition box. One object
// per session; "getSoftwareVersion" may ask the box of a remote device that
// the request's "target" names instead.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IMagicBox.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CSystemOperatorService
    : public RPCServer::TRpcService<CSystemOperatorService, IMagicBox, RPCServer::Binding::session> {
public:
    CSystemOperatorService();

    // Rows that make one call without parameters and answer its bool.
    template <bool (IMagicBox::*Op)()>
    void call(Call& c);
    // Rows whose operation fills "params".<Key> (the whole "params" for an
    // empty key) and answers the bool.
    template <bool (IMagicBox::*Op)(Json::Value&), const char* Key>
    void fill(Call& c);
    // Rows whose operation yields one value, answered as "params".<Key>
    // when it succeeds.
    template <class T, bool (IMagicBox::*Op)(T&), const char* Key>
    void value(Call& c);
    // Rows that answer "result" false whatever the box holds.
    void nothing(Call& c);

    void config(Call& c);
    void beep(Call& c);
    void getCPUUsage(Call& c);
    void getMemoryInfo(Call& c);
    void getProductDefinition(Call& c);
    void getExitTime(Call& c);
    void setDeviceParam(Call& c);
    void getSoftwareVersion(Call& c);
    void get2DCode(Call& c);
    void getEnv(Call& c);
    void setEnv(Call& c);
    void getBootParameter(Call& c);
    void getHardwareType(Call& c);
    void needReboot(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
