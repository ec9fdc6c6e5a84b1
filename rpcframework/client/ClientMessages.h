// The reactor message codes the client side exchanges with its connection
// stream (MSG_RPCPROXY_CLOSED, _CONNECTED, _MESSAGE_ARRIVE, _DATA_ARRIVE).
#pragma once

#include "rpcframework/server/RPCSession.h"
