// The private record of CRPCModule, shared by its source files.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "rpcframework/client/RPCModule.h"
#include "rpcframework/client/ServerInfoCopy.h"
#include "rpcframework/common/MessageNode.h"

namespace Zolva {
namespace RPCFramework {

class CRPCProxy;

struct CRPCModule::register_node {
    int type = 0;
    uint32_t sid = 0;
    uint32_t procId = 0;
    Proc proc = nullptr;
    Proc notifyProc = nullptr;
    uint32_t ticks = 0;
    Json::Value* holder = nullptr;
    Memory::CPacket** binaryHolder = nullptr;
    Infra::CSemaphore* waiter = nullptr;
    char* outcome = nullptr;

    bool blocking() const { return waiter != nullptr; }
};

struct CRPCModule::proc_node {
    uint64_t key;
    NodePtr message;
    Proc proc;
};

struct CRPCModule::CallList {
    std::vector<proc_node> calls;
};

struct CRPCModule::Internal {
    Infra::CMutex mutex;
    std::map<int32_t, register_node> requests;
    std::map<uint64_t, register_node> subscriptions;
    CRPCProxy* proxy = nullptr;
    CServerInfoCopy info;
};

} // namespace RPCFramework
} // namespace Zolva
