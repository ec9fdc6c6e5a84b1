// The decoder and TV-wall items of the text parameter command 0xF4 on
// stored tables of any shape. One input is the request text, optionally
// followed by the marker "\0TABLES" and JSON with the stored tables
// ("DecodeBufferPolicy", "VideoInputGroup", "VideoWidget", "MonitorTour",
// "VideoOut") and what the components answer: "VideoInfo" for the decode
// manager, "Channels" and "DeviceClass" for the product box. Every item runs
// on it. A failing item that leaves a text, a text beyond its area, a change
// that grows "VideoOut" or grows "MonitorTour" past eight outputs, and a
// stored write are findings.
#include <cstdlib>
#include <string>
#include <string_view>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/DecodeComponents.h"
#include "dvrip/src/config/DecoderItems.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TvWallItems.h"
#include "fuzz/support/FuzzComponents.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;
using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

namespace {

constexpr size_t kLargestArea = 8192;

Json::Value g_tables;

const Json::Value& answer(const char* name)
{
    return Utils::jsonMember(g_tables, name);
}

class FuzzStore : public VlFuzz::FuzzConfigManager {
public:
    bool setConfig(const char* name, const Json::Value& table, int& caller, int option) override
    {
        const std::string table_name = name != nullptr ? name : "";
        const Json::Value& stored = answer(table_name.c_str());
        const Json::ArrayIndex before = stored.isArray() ? stored.size() : 0;
        const Json::ArrayIndex after = table.isArray() ? table.size() : 0;
        if (table_name == "VideoOut" && after > before)
            std::abort();
        if (table_name == "MonitorTour" && after > before && after > 8)
            std::abort();
        return FuzzConfigManager::setConfig(name, table, caller, option);
    }
};

class FuzzBox : public TFuzzComponent<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::string_view(name) == "MaxRemoteInputChannels")
            value = answer("Channels");
        return true;
    }
    bool getDeviceClass(std::string& type) override
    {
        type = Utils::jsonToText(answer("DeviceClass"));
        return true;
    }
};

class FuzzDecodeManager : public TFuzzComponent<Display::IDecodeManager> {
public:
    bool getVideoInfo(Json::Value& info) override
    {
        info = answer("VideoInfo");
        return !info.isNull();
    }
};

class FuzzVideoGroup : public TFuzzComponent<Display::IVideoGroup> {
public:
    bool controlTour(const std::string&, int) override { return true; }
};

typedef int (*Item)(Config::F4Request&);

const Item kItems[] = {
    &Config::onQueryDecodeCfg,       &Config::onQueryDecChannelState, &Config::onQueryDecoderPolicy,
    &Config::onSetDecoderPolicy,     &Config::onSetDecodeControl,     &Config::onQueryDecodeTourConfig,
    &Config::onSetDecodeTourConfig,  &Config::onQueryTipLayout,       &Config::onSetTipLayout,
    &Config::onQueryNVDTVCmb,        &Config::onSetNVDTVCmb,          &Config::onAddObjectTVCombin,
    &Config::onDeleteObjectTVCombin, &Config::onQueryTVScoutCfg,      &Config::onModTVScoutCfg,
    &Config::onQueryTVConfig,        &Config::onSetTVConfig,          &Config::onQueryTVAdjustConfig,
    &Config::onSetTVAdjustConfig,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    VlFuzz::FuzzConfigManager::tables = &g_tables;
    new TFuzzFactory<Manager::IConfigManager, FuzzStore>();
    new TFuzzFactory<Manager::IMagicBox, FuzzBox>();
    new TFuzzFactory<Display::IDecodeManager, FuzzDecodeManager>();
    new TFuzzFactory<Display::IVideoGroup, FuzzVideoGroup>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string whole(VlFuzz::splitTablesInput(input, g_tables));
    const std::string method, transaction;
    CmdsConfigUpdate operation(nullptr);
    for (Item item : kItems) {
        std::string itemText, faultText, afterName;
        Config::F4Request request{operation, whole, method, transaction, 0, itemText, faultText, afterName};
        const int result = item(request);
        if ((result != 0 && !itemText.empty()) || itemText.size() >= kLargestArea)
            std::abort();
    }
    return 0;
}
