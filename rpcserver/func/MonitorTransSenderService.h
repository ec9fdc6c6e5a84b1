// CMonitorTransSenderService: the JSON-RPC service "MonitorTransSender" of
// the group "Func": starts, keys and stops pushes of a channel's live
// stream through the session's monitor transmit sender. Without a sender
// (this device has none) every method but listMethod answers "Invalid
// Request!".
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/func/IMonitorTransSender.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

class CMonitorTransSenderService
    : public RPCServer::TRpcService<CMonitorTransSenderService, Function::IMonitorTransSender,
                                    RPCServer::Binding::target> {
public:
    CMonitorTransSenderService();

    void start(Call& c);
    void setIFrame(Call& c);
    void stop(Call& c);
};

// What every push start gives: ".params.transport" (at least 0),
// ".params.channel" (0 by default), the destination record from
// ".params.dst" (its ".addr"; all zero when dst is not an object) and the
// value at `detailPath` (a stream or playback description). False, with
// 0x10070003, when dst or the detail is empty or the address does not fit.
struct TransStart {
    int transport = -1;
    int channel = 0;
    Function::TransAddress address;
    Json::Value detail;
};
bool readTransStart(const Json::Value& request, const char* detailPath, TransStart& start);
// ".params.token", non-zero; else 0 with 0x10070003.
unsigned int requiredToken(const Json::Value& request);

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
