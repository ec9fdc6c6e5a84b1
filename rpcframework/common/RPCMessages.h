// The reactor message codes of the JSON-RPC framework, exchanged between the
// connection streams, the server's sessions and the client's proxies. One
// list keeps the codes of both sides distinct.
#pragma once

namespace Zolva {
namespace RPCFramework {

enum RPCReactorMessage {
    MSG_RPCPROXY_CLOSED = 0x2000,
    MSG_RPCPROXY_CONNECTED = 0x2001,
    MSG_RPCPROXY_MESSAGE_ARRIVE = 0x2002,
    MSG_RPCPROXY_DATA_ARRIVE = 0x2003,
    MSG_RPCSESSION_SET_AUTH = 0x2006,
    // The peer sent its last byte (a stream that answers what it has).
    MSG_RPCPROXY_INPUT_ENDED = 0x2007,
};

} // namespace RPCFramework
} // namespace Zolva
