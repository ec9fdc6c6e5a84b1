// The item handlers of the 0xF4 text parameters that read and write the
// stored tables and the device's components, called directly so that every
// input reaches them past the frame and the rights check. One input is a
// selector byte, the request text, and optionally the marker "\0TABLES"
// followed by JSON with the stored tables and what the components answer:
// "Types" (the audio encoder's compressions), "Scan", "Count" and "State"
// (the Wi-Fi interface). The talkback, mobile-message, vehicle, Wi-Fi and
// access-filter items are served. A stored write is a finding.
#include <cstdlib>
#include <string>
#include <string_view>

#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "app/local/IWLAN.h"
#include "dvrip/src/config/AccessFilterItems.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TalkbackItems.h"
#include "dvrip/src/config/VehicleItems.h"
#include "fuzz/support/FuzzComponents.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;
using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

namespace {

Json::Value g_tables;

const Json::Value& answer(const char* name)
{
    return Utils::jsonMember(g_tables, name);
}

class FuzzAudioEncoder : public TFuzzComponent<Media::IDevAudioEnc> {
public:
    bool getTypes(Json::Value& types) override
    {
        types = answer("Types");
        return true;
    }
};

class FuzzWlan : public TFuzzComponent<NetApp::IWLAN> {
public:
    bool scan(const char*, Json::Value& list, int& count) override
    {
        list = answer("Scan");
        count = Utils::jsonToInt(answer("Count"));
        return true;
    }
    bool getWorkState(Json::Value& state) override
    {
        state = answer("State");
        return true;
    }
};

const Config::F4Handler kHandlers[] = {
    &Config::onQueryTalkback,
    &Config::onModTalkback,
    &Config::onQueryMobileEventMessages,
    &Config::onModMobileEventMessages,
    &Config::onQueryMobileSmsActivation,
    &Config::onModMobileSmsActivation,
    &Config::onQueryMobileDialInActivation,
    &Config::onModMobileDialInActivation,
    &Config::onQueryVehicleGeneral,
    &Config::onModVehicleGeneral,
    &Config::onQueryWifiWorkInfo,
    &Config::onQueryWifiList,
    &Config::onQueryIpFilter,
    &Config::onModIpFilter,
    &Config::onQueryIpMacFilter,
    &Config::onModIpMacFilter,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    VlFuzz::FuzzConfigManager::tables = &g_tables;
    new TFuzzFactory<Manager::IConfigManager, VlFuzz::FuzzConfigManager>();
    new TFuzzFactory<Media::IDevAudioEnc, FuzzAudioEncoder, int, int>();
    new TFuzzFactory<NetApp::IWLAN, FuzzWlan>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string whole(VlFuzz::splitTablesInput(rest, g_tables));

    CmdsConfigUpdate operation(nullptr);
    const std::string method = data[0] & 0x80 ? "SetParameterValues" : "GetParameterValues";
    const std::string transaction;
    std::string itemText, faultText, afterName;
    Config::F4Request request{operation, whole, method, transaction, 0, itemText, faultText, afterName};
    // The connection keeps its encoder: a second change meets the kept one.
    const Config::F4Handler handler = kHandlers[data[0] % std::size(kHandlers)];
    handler(request);
    handler(request);
    return 0;
}
