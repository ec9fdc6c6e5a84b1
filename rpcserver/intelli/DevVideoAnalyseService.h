// CDevVideoAnalyseService: the JSON-RPC service "devVideoAnalyse" of the
// group "Intelli". One object per session; it holds the video analysers
// the session's client made ("factory.instance", by channel) and passes
// capability, module-state, calibration, version, rule-template and tuning
// requests to them. setAnalyseObject takes the channel's analyser for its
// one call; start and stop answer false and call nothing.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include <string>

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/intelli/IDevVideoAnalyse.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

class CDevVideoAnalyseService
    : public RPCServer::TRpcService<CDevVideoAnalyseService, IDevVideoAnalyse, RPCServer::Binding::object> {
public:
    CDevVideoAnalyseService();

    // The calibration direction of a type name: exact and case-sensitive,
    // "Any" for a name it does not know.
    static int directionOf(const std::string& type);

    void nothing(Call& c);
    void setModuleState(Call& c);
    void testCalibrateWithScreenPoints(Call& c);
    void getTemplateRule(Call& c);
    void tuneInternalOptions(Call& c);
    void setAnalyseObject(Call& c);
};

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
