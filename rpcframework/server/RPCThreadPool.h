// CRPCThreadPool: the process-wide worker pool that runs JSON-RPC requests
// off the reactor threads. Normal workers share one queue; one
// high-priority worker has a queue of its own. All members are static.
//
// A queued task names its session; a session never ends while it has
// queued tasks (it counts them and takes them back with ClearTasks).
#pragma once

#include "rpcframework/common/MessageNode.h"

namespace Zolva {
namespace RPCFramework {

class CRPCSession;

class CRPCThreadPool {
public:
    enum { MAX_THREADS = 64 };

    // Starts `count` normal workers (1..64) and the high-priority worker;
    // false when the count is out of range, the pool exists or a thread
    // cannot be started (then nothing is left running).
    static bool CreateThreadPool(unsigned count);
    // Stops and deletes every worker, waiting for running requests. Tasks
    // still queued are taken back: each session is told, so that it can end.
    static bool DestroyThreadPool();
    // Queues a request; false for an invalid task or when no worker runs.
    static bool AddTask(CRPCSession* session, const MessageNodePtr& message, bool high);
    // Takes back the session's tasks that no worker has started; the count.
    static int ClearTasks(CRPCSession* session);
    // True while the pool runs.
    static bool IsRunning();

    CRPCThreadPool() = delete;
};

} // namespace RPCFramework
} // namespace Zolva
