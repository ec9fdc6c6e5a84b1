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
                                    RPCServer::Binding::session> {
public:
    CMonitorTransSenderService();

    // The sender of the session's target class.
    Ptr bindInstance() { return lookupTarget(); }

    void start(Call& c);
    void setIFrame(Call& c);
    void stop(Call& c);
};

// The destination of ".params.dst" (its ".addr"), all zero when dst is not
// an object; false with 0x10070003 when the address is longer than its field.
bool readTransAddress(const Json::Value& dst, Function::TransAddress& address);
// ".params.token", non-zero; else 0 with 0x10070003.
unsigned int requiredToken(const Json::Value& request);

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
