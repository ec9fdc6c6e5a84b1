// CRPCServer: the JSON-RPC listener. It accepts TCP connections and gives
// each a session, creates sessions for in-process client streams, keeps the
// process-wide table of service suppliers through which sessions create
// their services, and runs the worker pool.
//
// One server per process. Sessions live on their own after creation; the
// server that runs owns the suppliers (the process's table holds those
// registered before it until then). Accepts run on reactor threads, service
// lookups on worker threads; the supplier table has its own lock.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "infra/component/ServerInfo.h"
#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"
#include "rpcframework/common/MessageNode.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetFramework {
class CSockAddr;
class CSockStream;
}

namespace RPCFramework {

class CRPCServiceBase;
class CRPCSession;
class CServiceSupplier;

class CRPCServer : public NetFramework::CNetHandler {
public:
    // Creates the server listening on `address` and starts `threads`
    // workers; null when the port cannot be opened or the workers cannot be
    // started. `version` (or null) is what "system.getAPIVersion" answers.
    static CRPCServer* CreateSvr(const NetFramework::CSockAddr& address, int threads, const char* version);
    // CreateSvr with 4 workers.
    static CRPCServer* CreateDefaultSvr(const NetFramework::CSockAddr& address, const char* version);
    // The running server, or null.
    static CRPCServer* instance();

    // The workers are started by CreateSvr; this only logs. True.
    bool CreateThreadPool(int count);
    // -1 for a null argument; otherwise 0 (a name already present keeps its
    // first supplier; the server owns the supplier given in either case).
    // The table is the process's: suppliers may be registered before the
    // server is made (its port then opens with them in place); the server
    // that runs owns them.
    static int RegisterSupplier(const char* name, CServiceSupplier* supplier);
    // A new service object of group `name`, owned by the caller; null when
    // no supplier serves it.
    static CRPCServiceBase* GetService(const char* name);
    // A session without socket for an in-process client stream whose
    // handler id is `handlerId`; its last holder closes it.
    static Memory::TSharedPtr<CRPCSession> CreateInprocSession(int handlerId);
    static bool sendMessage(const Memory::TSharedPtr<CRPCSession>& session, const MessageNodePtr& message);
    bool send(const Memory::TSharedPtr<CRPCSession>& session, const MessageNodePtr& message);
    // Adopts a connection another component accepted; the bytes it read
    // are processed first. 0 or -1.
    int portReuseRPCRequest(int handle, const char* bytes, int length);
    // No resolver of remote devices exists: 0x10070002.
    static int ResolveDeviceLogin(const char* deviceId, Component::ClassID& cid, Component::ServerInfo& info);
    // out["Supplier"][i]["Services"] = route map of supplier i.
    static void GetSupplierState(Json::Value& out);
    // The route maps of the suppliers registered now, in the supplier
    // table's order. Takes the supplier lock: a caller may hold its session's
    // lock, never the reverse.
    static void GetRouteMaps(std::vector<Json::Value>& routeMaps);
    // The version text given to CreateSvr.
    static std::string GetVersion();
    // The port the server listens on (useful with port 0).
    int GetListenPort();

    // Stops listening; the reactor then deletes the server.
    void Close() override;
    int handle_input(int fd) override;
    int64_t handle_timeout(int id) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

private:
    CRPCServer();
    ~CRPCServer() override;
    int Init(const NetFramework::CSockAddr& address);
    // Stops watching the listener for a short while after an accept that
    // failed for want of resources (accept mutex held); false when no
    // timer could be set.
    bool pauseAccepts(int error);
    // Builds a session for an accepted or adopted socket.
    void CreateSession(NetFramework::CSockStream* sock, const char* bytes, int length);
    static void prepareSession(CRPCSession* session);

    struct Internal;
    Internal* m_internal;
};

} // namespace RPCFramework
} // namespace Zolva
