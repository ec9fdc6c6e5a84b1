#include "dvrip/src/compact/ModifyChannelTitleCompact.h"

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

Infra::CVersion CModifyChannelTitleCompact::getVersion()
{
    return Infra::CVersion("CModifyChannelTitleCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CModifyChannelTitleCompact::modifyChannelTitle(const std::vector<std::string>& titles)
{
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s:%d Failed to get config manager component!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value table;
    const char* name = "VideoIn";
    bool videoIn = true;
    if (!config->getConfig(name, table)) {
        name = "ChannelTitle";
        videoIn = false;
        if (!config->getConfig(name, table)) {
            DVRIP_ERROR("%s:%d Failed to get config [ChannelTitle]!\n", __FILE__, __LINE__);
            return false;
        }
    }
    const Json::ArrayIndex entries = table.isArray() ? table.size() : 0;
    for (Json::ArrayIndex i = 0; i < entries && i < titles.size(); ++i) {
        Json::Value* entry = writableEntry(table, i);
        if (entry == nullptr)
            continue;
        (*entry)["Name"] = titles[i];
        if (videoIn)
            (*entry)["RemoteName"] = titles[i];
    }
    return submitCompactConfig(config, name, table);
}

void initModifyChannelTitleCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<IModifyChannelTitleCompact, CModifyChannelTitleCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
