// The device web address of a logged-in connection: built from the login
// table of the real login, the "Network" and "Web" tables, and checked
// with Python's URL and Base64 code.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/PrintCapture.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_WebAddressTest {

Json::Value addressTables()
{
    Json::Value tables(Json::objectValue);
    tables["Network"]["DefaultInterface"] = "eth2";
    tables["Network"]["eth0"]["IPAddress"] = "10.0.0.1";
    tables["Network"]["eth2"]["IPAddress"] = "192.168.1.108";
    tables["Web"]["Port"] = 8080;
    return tables;
}

class WebAddressTest : public LoginFixture {
protected:
    void startWith(const std::string& password)
    {
        Options options;
        options.password = password;
        options.tables = addressTables();
        start(options);
    }

    void expectAddress(const std::string& url, const std::string& password)
    {
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/web_address.py' '" + url +
                          "' 192.168.1.108 8080 '" + kUser + "' '" + password + "' 2>&1";
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
};

TEST_F(WebAddressTest, AddressOfTheConnectionsLogin)
{
    startWith(kPassword);
    runHolding("binary", [&](uint32_t seq) {
        std::string url = "left over";
        // Every line printed meanwhile: none carries the credentials.
        DVRIPTest::CPrintCapture printed;
        int rc = CDVRIPConfigManager::instance()->getURLInfo(seq, url);
        printed.stop();
        ASSERT_EQ(rc, 0);
        expectAddress(url, kPassword);
        EXPECT_NE(printed.text().find("URL info is:http://192.168.1.108:8080/config/index.htm?"), std::string::npos)
            << printed.text();
        std::string query = url.substr(url.find('?') + 1);
        EXPECT_EQ(printed.text().find(kPassword), std::string::npos) << printed.text();
        EXPECT_EQ(printed.text().find(query), std::string::npos) << printed.text();

        // Another connection's sequence id has no login.
        EXPECT_EQ(CDVRIPConfigManager::instance()->getURLInfo(seq + 1, url), -1);
        EXPECT_EQ(url, "");

        // Tables without what the address needs.
        ConfigTest::CSpyStore store;
        struct Case {
            const char* what;
            std::function<void(Json::Value&)> change;
            const char* partial;
        } cases[] = {
            {"no default interface", [](Json::Value& t) { t["Network"].removeMember("DefaultInterface"); }, "http://"},
            {"no such interface", [](Json::Value& t) { t["Network"].removeMember("eth2"); }, "http://"},
            {"no address", [](Json::Value& t) { t["Network"]["eth2"].removeMember("IPAddress"); }, "http://"},
            {"no port", [](Json::Value& t) { t["Web"].removeMember("Port"); }, "http://192.168.1.108:"},
            {"no web table", [](Json::Value& t) { t.removeMember("Web"); }, "http://192.168.1.108:"},
        };
        for (const Case& c : cases) {
            store.spy.tables = addressTables();
            c.change(store.spy.tables);
            EXPECT_EQ(CDVRIPConfigManager::instance()->getURLInfo(seq, url), -1) << c.what;
            EXPECT_EQ(url, c.partial) << c.what;
        }
        // A store that refuses "Web" fails the same way; with the tables
        // whole the address is there again, the port printed as a number.
        store.spy.tables = addressTables();
        store.spy.refused.insert("Web");
        EXPECT_EQ(CDVRIPConfigManager::instance()->getURLInfo(seq, url), -1);
        store.spy.refused.clear();
        store.spy.tables["Web"]["Port"] = "8080";
        ASSERT_EQ(CDVRIPConfigManager::instance()->getURLInfo(seq, url), 0);
        EXPECT_EQ(url.substr(0, url.find('?')), "http://192.168.1.108:0/config/index.htm");
    });
}

TEST_F(WebAddressTest, EmptyPassword)
{
    startWith("");
    runHolding("binary", [&](uint32_t seq) {
        std::string url;
        ASSERT_EQ(CDVRIPConfigManager::instance()->getURLInfo(seq, url), 0);
        expectAddress(url, "");
    });
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
