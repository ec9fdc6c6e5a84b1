#include "dvrip/src/compact/f5compact/F5ServiceCompact.h"

#include <cstring>
#include <exception>
#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgProcessorFactory.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Request.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

// The order in which the processors are made.
const int kProcessorOrder[] = {3, 4, 5, 6, 10, 9, 8, 2, 0, 1, 14, 15, 16, 13, 20, 21, 17, 18, 19, 22, 7, 11, 12};

}  // namespace

CF5ServiceCompact::CF5ServiceCompact()
{
    for (int type : kProcessorOrder) {
        if (CCfgValueBaseProcessor* processor = createCfgProcessor(type))
            m_processors.emplace(type, std::unique_ptr<CCfgValueBaseProcessor>(processor));
    }
}

CF5ServiceCompact::~CF5ServiceCompact() = default;

Infra::CVersion CF5ServiceCompact::getVersion()
{
    return Infra::CVersion("CF5Service", 1, 0, 0, "", "Jul 19 2017");
}

bool CF5ServiceCompact::processRequest(const Json::Value& request, Json::Value& reply, int& result)
{
    Infra::CGuard guard(m_mutex);
    try {
        return serve(request, reply, result);
    } catch (const std::exception& e) {
        // Nothing a peer sends may end the DVRIP thread.
        DVRIP_ERROR("%s:%d F5 request failed: %s\n", __FILE__, __LINE__, e.what());
        result = 1;
        return false;
    }
}

bool CF5ServiceCompact::serve(const Json::Value& request, Json::Value& reply, int& result)
{
    // The request is worked on as a copy read back from its text, so that
    // the caller's value stays as it was and numbers have the reader's types.
    std::string text = Utils::jsonWriteCompact(request);
    ConfigRequest config;
    Json::Value copy;
    int type = -1;
    if (!parseConfigRequest(text.data(), static_cast<int>(text.size()), config, copy, type)) {
        result = 2;
        return false;
    }
    Json::Value& table = copy[config.iName];
    bool ok = processConfig(config, type, table);
    if (ok && std::strcmp(config.OperateType, "GetConfig") == 0) {
        if (!Utils::jsonIsObjectOrNull(reply))
            reply = Json::Value();
        reply[config.iName] = table;
    }
    result = ok ? 0 : 1;
    return ok;
}

bool CF5ServiceCompact::processConfig(const ConfigRequest& request, int type, Json::Value& table)
{
    auto it = m_processors.find(type);
    int index = request.Chnl - 1;
    if (it == m_processors.end() || it->second->CheckRequest(type, index, table) == 0) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return false;
    }
    CCfgValueBaseProcessor& processor = *it->second;
    if (std::strcmp(request.OperateType, "GetConfig") == 0)
        return processor.Cfg2Table(table, index, type) != 0;
    if (std::strcmp(request.OperateType, "SetConfig") == 0) {
        int ret = processor.Table2Cfg(table, index, type);
        processor.CallBack(ret);
        DVRIP_TRACE("%s:%d, Ret=%d,ConfigRequest.iName=%s\n", __FILE__, __LINE__, ret, request.iName);
        return ret != 0;
    }
    DVRIP_TRACE("######This OperateType is not supported!\n");
    return false;
}

void initF5ServiceFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<IF5ServiceCompact, CF5ServiceCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
