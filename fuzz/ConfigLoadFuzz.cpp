// "config1" loading: the file's bytes go through the configuration
// manager's load, then its tables are read the way the device's components
// read them at start-up (the user manager's "Service", every table by name),
// and one save writes the file back.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IUserManager.h"
#include "app/local/LocalFactories.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/component/ServerInfo.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = VlFuzz::scratchDir() + "/config";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
    if (!VlFuzz::writeFile(dir + "/config1", data, size))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config)
        return 0;
    Json::Value params(Json::objectValue);
    params["FirstPath"] = dir;
    if (!config->config(params))
        return 0;
    // The table names as the file has them (when it is an object at all).
    Json::Value file;
    if (Utils::jsonParse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, file) &&
        file.isObject()) {
        for (const std::string& name : file.getMemberNames()) {
            Json::Value table;
            config->getConfig(name.c_str(), table);
        }
    }
    Component::TComPtr<Manager::IUserManager> users = Component::getLocalInstance<Manager::IUserManager>();
    if (users) {
        Component::ServerInfo info{};
        info.userName = "admin";
        info.password = "admin";
        info.passwordType = "Plain";
        users->login(info);
    }
    config->saveFile();
    return 0;
}
