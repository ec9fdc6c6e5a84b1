// A device in a temporary program directory for the DVRIP tests: the local
// factories registered, the current directory moved there and "config1"
// loaded from it. Each test runs in a process of its own, so process-wide
// objects start fresh.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIPTest {

class DeviceFixture : public LocalTest::LocalDeviceFixture {
protected:
    void SetUp() override
    {
        LocalTest::LocalDeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path()));
    }

    static Json::Value parse(const std::string& text)
    {
        Json::Value v;
        EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
        return v;
    }
};

} // namespace DVRIPTest
} // namespace Zolva
