// A device in a temporary program directory: the local factories
// registered, the current directory moved there (the product definition and
// the upgrade folder are found relative to it) and the configuration loaded
// from its "config1". Each test runs in a process of its own, so the
// process-wide components start fresh.
#pragma once

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/local/tests/TestSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"

namespace Zolva {
namespace LocalTest {

// Loads "config1" of `dir` into the process's configuration manager.
inline ::testing::AssertionResult loadDeviceConfig(const std::string& dir)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config)
        return ::testing::AssertionFailure() << "no configuration manager";
    Json::Value params;
    params["FirstPath"] = dir;
    if (!config->config(params))
        return ::testing::AssertionFailure() << "the configuration of " << dir << " was not loaded";
    return ::testing::AssertionSuccess();
}

class LocalDeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
        Component::initComponentFramework();
        Local::initLocalManagerFactories();
        Local::initStorageFactories();
        Local::initLocalClientFactory();
        Local::initLocalMediaFactories();
    }

    // Writes "ProductDefinition.ini" with the two channel limits.
    void writeProductDefinition(int local, int network)
    {
        writeFile(m_dir.file("ProductDefinition.ini"), "[InputChannel]\r\nMaxLocalChannel=" +
                                                           std::to_string(local) + "\r\nMaxNetChannel=" +
                                                           std::to_string(network) + "\r\n");
    }

    // Loads "config1" of the directory into the process's configuration
    // manager (after the test has written it, if at all).
    Component::TComPtr<Manager::IConfigManager> loadConfig(bool expected = true)
    {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        EXPECT_TRUE(config);
        if (config) {
            Json::Value params;
            params["FirstPath"] = m_dir.path();
            EXPECT_EQ(config->config(params), expected);
        }
        return config;
    }

    static Component::TComPtr<Manager::IConfigManager> configManager()
    {
        return Component::getLocalInstance<Manager::IConfigManager>();
    }

    static bool setTable(const char* name, const Json::Value& table)
    {
        int options = Manager::IConfigManager::localCaller;
        return configManager()->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
    }

    static Json::Value getTable(const char* name)
    {
        Json::Value table;
        EXPECT_TRUE(configManager()->getConfig(name, table));
        return table;
    }

    TempDir m_dir;
};

} // namespace LocalTest
} // namespace Zolva
