// A device in a temporary program directory for the DVRIP tests: the local
// factories registered, the current directory moved there and "config1"
// loaded from it. Each test runs in a process of its own, so process-wide
// objects start fresh.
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
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIPTest {

class DeviceFixture : public ::testing::Test {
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
        Json::Value params;
        params["FirstPath"] = m_dir.path();
        ASSERT_TRUE(configManager()->config(params));
    }

    static Component::TComPtr<Manager::IConfigManager> configManager()
    {
        return Component::getComponentInstance<Manager::IConfigManager>(Component::localClassId,
                                                                        Component::emptyServerInfo);
    }

    static bool setTable(const char* name, const Json::Value& table)
    {
        int options = Manager::IConfigManager::localCaller;
        return configManager()->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
    }

    static Json::Value parse(const std::string& text)
    {
        Json::Value v;
        EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
        return v;
    }

    LocalTest::TempDir m_dir;
};

} // namespace DVRIPTest
} // namespace Zolva
