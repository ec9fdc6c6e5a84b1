// CLocalesService: the JSON-RPC service "locales" of the group "manager":
// language selection, the language list, translated strings and the video
// standards of the product definition. One object per session, over the
// session's locales component; the device has none, so every method with an
// object check answers "Invalid Request!" here.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/ILocales.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CLocalesService
    : public RPCServer::TRpcService<CLocalesService, ILocales, RPCServer::Binding::session> {
public:
    CLocalesService();

    void config(Call& c);
    void setLanguage(Call& c);
    void getLanguageList(Call& c);
    void getParsedString(Call& c);
    void getCaps(Call& c);
    void loadString(Call& c);
    void getVideoStandardList(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
