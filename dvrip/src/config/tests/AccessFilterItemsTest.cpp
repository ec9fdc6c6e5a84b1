// The access-filter items of the 0xF4 protocol through a connection, and
// the entry checks against Python's ipaddress module.
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/AccessFilterItems.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AccessFilterItemsTest {

using namespace Config;

Json::Value parse(const char* text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

class AccessFilterTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("FilterRights", [](const char* right) { return std::string(right) == "NetConf"; });
        m_store.spy.tables["AccessFilter"] = parse(R"({"Enable": true, "Type": "BannedList",
            "TrustList": ["10.0.0.1", "10.0.0.2-x", "10.0.0.3&&00-00-00-00-00-00", "10.0.0.4-zz&&00:11:22:33:44:55"],
            "BannedList": ["10.9.9.9"]})");
    }
};

const char* const kIp = "Zolva.Device.Network.IPFilter";
const char* const kIpMac = "Zolva.Device.Network.IPMacFilter";

TEST_F(AccessFilterTest, IpFilterListsEveryEntryAndRewritesByPosition)
{
    EXPECT_EQ(ask("GetParameterValues", kIp, ""),
              "FaultCode:OK\r\nEnable:1\r\nType:1\r\nTrustIp:10.0.0.1\r\nTrustIp:10.0.0.2-x\r\n"
              "TrustIp:10.0.0.3&&00-00-00-00-00-00\r\nTrustIp:10.0.0.4-zz&&00:11:22:33:44:55\r\nBannedIp:10.9.9.9\r\n\r\n");
    // Without a Type line only the named positions change.
    EXPECT_EQ(ask("SetParameterValues", kIp, "TrustIp:1.1.1.1\r\n"), "FaultCode:OK\r\n\r\n");
    Json::Value stored = m_store.spy.lastChange("AccessFilter");
    EXPECT_EQ(stored["TrustList"].size(), 4u);
    EXPECT_EQ(stored["TrustList"][0], "1.1.1.1");
    EXPECT_EQ(stored["Type"], "BannedList");
    // A Type line empties both lists first.
    EXPECT_EQ(ask("SetParameterValues", kIp, "Enable:0\r\nType:0\r\nTrustIp:1.1.1.1\r\n"), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(m_store.spy.lastChange("AccessFilter"),
              parse(R"({"Enable": false, "Type": "TrustList", "TrustList": ["1.1.1.1"], "BannedList": []})"));
    // A table that cannot be read is a failure with no item text.
    m_store.spy.refused.insert("AccessFilter");
    EXPECT_EQ(ask("GetParameterValues", kIp, ""), "FaultCode:Error\r\n\r\n");
}

TEST_F(AccessFilterTest, IpMacFilterChecksEntriesAndMergesChanges)
{
    m_store.spy.tables["AccessFilter"]["BannedList"].append("10.9.9.9&&00-11-22-33-44-56");
    EXPECT_EQ(ask("GetParameterValues", kIpMac, ""),
              "FaultCode:OK\r\nEnable:1\r\nType:1\r\nTrustIPMac:10.0.0.4-zz&&00:11:22:33:44:55\r\n"
              "BannedIPMac:10.9.9.9&&00-11-22-33-44-56\r\n\r\n");
    // No Enable or Type line: the stored ones stay; a repeated entry is not
    // added again; banned entries are merged like trusted ones.
    EXPECT_EQ(ask("SetParameterValues", kIpMac,
                  "TrustIPMac:10.0.0.1\r\nTrustIPMac:10.0.0.5&&00-11-22-33-44-66\r\nBannedIPMac:10.9.9.9\r\n"),
              "FaultCode:OK\r\n\r\n");
    Json::Value stored = m_store.spy.lastChange("AccessFilter");
    EXPECT_EQ(stored["Enable"], true);
    EXPECT_EQ(stored["Type"], "BannedList");
    EXPECT_EQ(stored["TrustList"].size(), 5u);
    EXPECT_EQ(stored["TrustList"][4], "10.0.0.5&&00-11-22-33-44-66");
    EXPECT_EQ(stored["BannedList"].size(), 2u);
    EXPECT_EQ(ask("SetParameterValues", kIpMac, "Enable:0\r\nType:0\r\n"), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(m_store.spy.lastChange("AccessFilter")["Type"], "TrustList");
    EXPECT_EQ(m_store.spy.lastChange("AccessFilter")["Enable"], false);
}

TEST_F(AccessFilterTest, ChangesRefuseStoredValuesOfAnotherKind)
{
    struct Case {
        const char* what;
        const char* stored;  // JSON; "" for no table at all
        const char* name;
        const char* lines;
        bool written;
    } cases[] = {
        {"table a text", R"("open")", kIp, "Enable:1\r\n", false},
        {"table a list", R"([1, 2])", kIpMac, "TrustIPMac:1.2.3.4&&00-11-22-33-44-55\r\n", false},
        {"trust list a text", R"({"TrustList": "10.0.0.1"})", kIp, "TrustIp:1.1.1.1\r\n", false},
        {"banned list an object", R"({"BannedList": {}})", kIp, "BannedIp:1.1.1.1\r\n", false},
        // A Type line empties both lists, so it must find lists too.
        {"Type over a text list", R"({"TrustList": "10.0.0.1", "BannedList": []})", kIp, "Type:0\r\n", false},
        {"index 31 trust list a number", R"({"TrustList": 5})", kIpMac, "TrustIPMac:1.2.3.4&&00-11-22-33-44-55\r\n",
         false},
        // Lists the request does not touch are left as they are.
        {"untouched list", R"({"TrustList": "10.0.0.1"})", kIp, "Enable:0\r\n", true},
        {"index 31 untouched list", R"({"BannedList": 7})", kIpMac, "TrustIPMac:1.2.3.4&&00-11-22-33-44-55\r\n",
         true},
        {"no table yet", "", kIpMac, "TrustIPMac:1.2.3.4&&00-11-22-33-44-55\r\n", true},
    };
    for (const Case& c : cases) {
        if (*c.stored == '\0')
            m_store.spy.tables.removeMember("AccessFilter");
        else
            m_store.spy.tables["AccessFilter"] = parse(c.stored);
        m_store.spy.changes.clear();
        const std::string reply = ask("SetParameterValues", c.name, c.lines);
        EXPECT_EQ(reply, c.written ? "FaultCode:OK\r\n\r\n" : "FaultCode:Error\r\n\r\n") << c.what;
        ASSERT_EQ(m_store.spy.changes.size(), c.written ? 1u : 0u) << c.what;
        if (c.written) {
            EXPECT_TRUE(m_store.spy.changes[0].value.isObject()) << c.what;
        }
    }
    EXPECT_EQ(m_store.spy.lastChange("AccessFilter"),
              parse(R"({"TrustList": ["1.2.3.4&&00-11-22-33-44-55"]})"));
    // Queries still read such a table leniently.
    m_store.spy.tables["AccessFilter"] = parse(R"("open")");
    EXPECT_EQ(ask("GetParameterValues", kIp, ""), "FaultCode:OK\r\nEnable:0\r\nType:1\r\n\r\n");
}

TEST(AccessFilterEntries, AddressChecksAgreeWithPythonIpaddress)
{
    const char* const entries[] = {"10.0.0.1", "255.255.255.255", "256.1.1.1", "1.2.3", "01.2.3.4", "::1",
                                   "fe80::1", "2001:db8::", "2001:db8:::1", "gg::1", "", " 1.2.3.4",
                                   "1.2.3.4 ", "::ffff:1.2.3.4", "1::2::3", "0.0.0.0"};
    std::string script = "import ipaddress\nfor e in [";
    for (const char* e : entries)
        script += std::string("'") + e + "',";
    script += "]:\n    try:\n        ipaddress.ip_address(e); print(1)\n    except ValueError:\n        print(0)\n";
    FILE* p = ::popen(("python3 -c \"" + script + "\"").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[8];
    for (const char* e : entries) {
        ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
        EXPECT_EQ(isValidFilterIp(e), line[0] == '1') << "'" << e << "'";
    }
    ::pclose(p);

    struct Case {
        const char* text;
        bool mac, ipMac;
    } cases[] = {
        {"00-11-22-33-44-55", true, false},   {"00:11:22:33:44:55", true, false},
        {"00-00-00-00-00-00", false, false},  {"00-11-22-33-44", false, false},
        {"1.2.3.4&&00-11-22-33-44-55", false, true}, {"1.2.3.4-x&&a:b:c:d:e:f", false, true},
        {"1.2.3.4&&00-00-00-00-00-00", false, false}, {"1.2.3&&00-11-22-33-44-55", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidFilterMac(c.text), c.mac) << c.text;
        EXPECT_EQ(isValidFilterIpMac(c.text), c.ipMac) << c.text;
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
