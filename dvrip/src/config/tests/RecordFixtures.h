// Hex records packed by an independent Python script (record_fixtures.py)
// from the layout tables, by fixture name.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

inline std::string recordFixture(const std::string& name)
{
    static const std::map<std::string, std::string> fixtures = [] {
        std::map<std::string, std::string> all;
        int rc = 0;
        std::string out = TestSupport::runCommand(
            "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/record_fixtures.py'", &rc);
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

// The bytes of a hex text.
inline std::string bytesOf(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
