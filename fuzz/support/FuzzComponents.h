// Components that fuzz targets put in place of the device's: a base whose
// life the target owns, a factory that hands one object to every lookup
// (whatever the creation arguments), and a configuration manager that
// answers the tables of the current input and checks every submission;
// and the device folder such targets start in.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/ComponentModule.h"
#include "infra/component/Factory.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace VlFuzz {

template <class I>
class TFuzzComponent : public I {
public:
    void destroy() override {}
    Zolva::Infra::CVersion getVersion() override
    {
        return Zolva::Infra::CVersion("Fuzz", 1, 0, 0, "", "Jan  1 2020");
    }
};

// Registered for "Local" when made; the target makes it once and keeps it.
template <class I, class Object, class... Args>
class TFuzzFactory : public I::IFactory {
public:
    TFuzzFactory() { this->registerFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Zolva::Component::IUnknown* create(Args...) override { return &m_object; }

private:
    Object m_object;
};

// Inputs that carry stored tables end their received part with the marker
// "\0TABLES" and JSON after it: the received part, with the JSON parsed into
// `tables` (an empty object without a marker).
inline std::string_view splitTablesInput(std::string_view input, Json::Value& tables)
{
    constexpr std::string_view marker("\0TABLES", 7);
    tables = Json::Value(Json::objectValue);
    const size_t at = input.find(marker);
    if (at != std::string_view::npos) {
        const std::string_view json = input.substr(at + marker.size());
        Zolva::Utils::jsonParse(json.data(), json.data() + json.size(), tables);
    }
    return input.substr(0, at);
}

// Stored tables: the members of *tables, which the target sets per input.
// A submission must come from a peer's caller (never stored) and be a
// table the writer can write.
class FuzzConfigManager : public TFuzzComponent<Zolva::Manager::IConfigManager> {
public:
    static inline const Json::Value* tables = nullptr;

    bool getConfig(const char* name, Json::Value& table) override
    {
        table = tables != nullptr ? Zolva::Utils::jsonMember(*tables, name) : Json::Value();
        return true;
    }
    bool setConfig(const char*, const Json::Value& table, int& caller, int) override
    {
        if (caller == IConfigManager::localCaller)
            std::abort();  // a peer's write must never be stored
        Zolva::Utils::jsonWriteCompact(table);
        return true;
    }
};

// Moves into the scratch folder with a product definition of the given
// channel limits and registers the framework and the local managers; the
// process ends when that fails.
inline void startDeviceFolder(int localChannels, int networkChannels)
{
    const std::string& dir = scratchDir();
    const std::string product = "[InputChannel]\r\nMaxLocalChannel=" + std::to_string(localChannels) +
                                "\r\nMaxNetChannel=" + std::to_string(networkChannels) + "\r\n";
    if (!writeFile(dir + "/ProductDefinition.ini", reinterpret_cast<const uint8_t*>(product.data()), product.size()) ||
        ::chdir(dir.c_str()) != 0)
        std::abort();
    Zolva::Component::initComponentFramework();
    Zolva::Local::initLocalManagerFactories();
}

} // namespace VlFuzz
