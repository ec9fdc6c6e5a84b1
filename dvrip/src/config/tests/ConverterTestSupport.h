// Helpers of the converter tests: hex records packed by an independent
// Python script (record_fixtures.py) from the layout tables, by fixture
// name; JSON from text; the converter.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/utils/JsonRead.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

inline std::string recordFixture(const std::string& name)
{
    static const std::map<std::string, std::string> fixtures = [] {
        std::map<std::string, std::string> all;
        int rc = 0;
        // From a folder that exists whatever an earlier test left as the
        // working directory.
        std::string out = TestSupport::runCommand(
            "cd '" VL_SOURCE_DIR "' && python3 dvrip/src/config/tests/record_fixtures.py", &rc);
        EXPECT_EQ(rc, 0) << out;
        std::istringstream lines(out);
        std::string key, hex;
        while (lines >> key >> hex)
            all[key] = hex;
        return all;
    }();
    auto it = fixtures.find(name);
    EXPECT_NE(it, fixtures.end()) << name;
    return it == fixtures.end() ? std::string() : it->second;
}

inline Json::Value parseJson(const std::string& text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

inline CDVRIPConfigManager& converter()
{
    return *CDVRIPConfigManager::instance();
}

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
