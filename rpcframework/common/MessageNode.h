// MessageNode: one JSON-RPC message handed between a connection stream, its
// session, the worker pool and the client proxy; always held in a
// TSharedPtr so that the JSON value and the binary part are shared.
#pragma once

#include <json/value.h>

#include "infra/memory/Packet.h"
#include "infra/memory/SharedPtr.h"

namespace Zolva {
namespace RPCFramework {

struct MessageNode {
    Json::Value message;
    Memory::CPacket reserved;  // left empty on every path
    Memory::CPacket binary;    // empty when the message has no binary part
};

typedef Memory::TSharedPtr<MessageNode> MessageNodePtr;

} // namespace RPCFramework
} // namespace Zolva
