// COSDManagerService: the JSON-RPC service "OSDManager" of the group "Func":
// capabilities of the on-screen display and the pictures it overlays
// (added, modified, deleted, listed, bound to channels) through the
// session's Function::IOSDManager. Pictures are named by file name; the
// service hands the names on and opens nothing.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/func/IOSDManager.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

class COSDManagerService
    : public RPCServer::TRpcService<COSDManagerService, Function::IOSDManager, RPCServer::Binding::target> {
public:
    // The most records one request may carry or ask for.
    static constexpr int kMaxRecords = 1024;

    COSDManagerService();

    void addPicture(Call& c);
    void modifyPicture(Call& c);
    void deletePicture(Call& c);
    void getPicture(Call& c);
    void bindPicture(Call& c);
    void unbindPicture(Call& c);

private:
    void bind(Call& c, bool unbind);
};

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
