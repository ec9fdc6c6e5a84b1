// CMediaFileFindService: the JSON-RPC service "mediaFileFind" of the group
// "storage". One object per session; it holds the finders the session's
// client made ("factory.create") until the client destroys them or the
// session ends, and passes query, fetch, count and close to them.
//
// Handlers run on the session's RPC worker threads, several at a time; each
// calls its finder through its own counted copy, outside any lock.
#pragma once

#include "app/local/IStorage.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CMediaFileFindService
    : public RPCServer::TRpcService<CMediaFileFindService, IMediaFileFind, RPCServer::Binding::object> {
public:
    CMediaFileFindService();

    void factoryCreate(Call& c);
    void findFile(Call& c);
    void findNextFile(Call& c);
    void close(Call& c);
    void setQueryResultOptions(Call& c);
    void getCount(Call& c);
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
