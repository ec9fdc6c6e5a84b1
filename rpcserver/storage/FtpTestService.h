// CFtpTestService: the JSON-RPC service "FtpTest" of the group "storage":
// the rights the FTP test component finds for an account name, and whether
// the test is supported. Bound to the session's instance at Init; no
// method looks at the request's "object".
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/storage/IFtpTest.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CFtpTestService : public RPCServer::TRpcService<CFtpTestService, IFtpTest, RPCServer::Binding::session> {
public:
    CFtpTestService();

    void checkAuthority(Call& c);
    void getCaps(Call& c);
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
