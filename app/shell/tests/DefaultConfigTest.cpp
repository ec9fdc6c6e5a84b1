#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <sys/stat.h>

#include "app/local/tests/LocalDeviceFixture.h"
#include "app/shell/DefaultConfig.h"
#include "platform/system/LocalAddress.h"

namespace vl_test_DefaultConfigTest {

using namespace Zolva;
using Service::setDefaultConfig;

namespace {

class DefaultConfigTest : public LocalTest::LocalDeviceFixture {
protected:
    // "config1" as a reader that nobody here wrote sees it.
    Json::Value fileTables()
    {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(LocalTest::readFile(m_dir.file("config1")));
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
        return root;
    }
};

Json::Value parse(const char* text)
{
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

TEST_F(DefaultConfigTest, EmptyFolderGetsTheSixTables)
{
    loadConfig();
    ASSERT_TRUE(setDefaultConfig());
    const Json::Value file = fileTables();

    EXPECT_EQ(file["DVRIP"], parse(R"({"MCASTAddress":"239.255.42.42","MCASTEnable":false,"MCASTPort":36666,
        "MonMode":"TCP","MaxConnections":10,"LoginTimeout":60,"SSLPort":37776,"StreamPolicy":"None","TCPPort":37777,"UDPPort":37778,
        "RegisterServer":{"DeviceID":"006609","Enable":true,"Servers":[{"Address":"127.0.0.1","Port":9500}]}})"));
    EXPECT_EQ(file["VideoStandard"], Json::Value("PAL"));
    EXPECT_EQ(file["Language"], Json::Value("English"));
    ASSERT_TRUE(file["VideoIn"].isArray());
    ASSERT_EQ(file["VideoIn"].size(), 8u);
    for (Json::ArrayIndex i = 0; i < 8; ++i)
        EXPECT_EQ(file["VideoIn"][i], parse(("{\"Name\":\"Channel" + std::to_string(i) + "\"}").c_str()));

    // The password is stored scrambled: byte i XOR i.
    const Json::Value& service = file["Service"];
    EXPECT_EQ(service["SrvName"], Json::Value("Vistrel"));
    EXPECT_EQ(service["Name"], Json::Value("admin"));
    std::string stored = service["Password"].asString();
    ASSERT_EQ(stored.size(), 5u);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = char(stored[i] ^ char(i));
    EXPECT_EQ(stored, Service::defaultServicePassword());
    EXPECT_NE(service["Password"].asString(), Service::defaultServicePassword()) << "never in the clear";

    const std::vector<std::string> addresses = Platform::localIPv4Addresses();
    if (addresses.empty())
        EXPECT_FALSE(file.isMember("Network"));
    else
        EXPECT_EQ(file["Network"]["eth0"]["IPAddress"], Json::Value(addresses.front()));

    struct stat st;
    ASSERT_EQ(stat(m_dir.file("config1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the account";
}

TEST_F(DefaultConfigTest, PresentTablesAreKeptAndVideoInIsReset)
{
    const struct {
        const char* name;
        const char* before;
        const char* after; // null: unchanged
    } cases[] = {
        {"DVRIP", R"({"TCPPort":4000})", nullptr}, // not completed: no "SSLPort" added
        {"Network", R"({"eth0":{"IPAddress":"10.1.2.3"}})", nullptr},
        {"Language", R"("SimpChinese")", nullptr},
        {"VideoStandard", R"("NTSC")", nullptr},
        {"Service", R"({"Name":"op","Password":"x","SrvName":"S"})", nullptr},
    };
    Json::Value stored(Json::objectValue);
    for (const auto& c : cases)
        stored[c.name] = parse(c.before);
    stored["VideoIn"] = parse(R"([{"Name":"Lobby"},{"Name":"Door"}])");
    LocalTest::writeFile(m_dir.file("config1"), stored.toStyledString());
    loadConfig();
    ASSERT_TRUE(setDefaultConfig());
    const Json::Value file = fileTables();
    for (const auto& c : cases)
        EXPECT_EQ(file[c.name], parse(c.before)) << c.name;
    ASSERT_EQ(file["VideoIn"].size(), 8u);
    EXPECT_EQ(file["VideoIn"][0]["Name"], Json::Value("Channel0"));
    EXPECT_EQ(file["VideoIn"][7]["Name"], Json::Value("Channel7"));
}

TEST_F(DefaultConfigTest, VideoInOfAnyKindBecomesTheEightChannels)
{
    for (const char* before : {R"({"Name":"x"})", R"("text")", "7", "[]", "null"}) {
        Json::Value stored(Json::objectValue);
        stored["VideoIn"] = parse(before);
        LocalTest::writeFile(m_dir.file("config1"), stored.toStyledString());
        loadConfig();
        setDefaultConfig();
        const Json::Value table = getTable("VideoIn");
        ASSERT_TRUE(table.isArray()) << before;
        EXPECT_EQ(table.size(), 8u) << before;
    }
}

TEST(FirstAdapterIp, IsTheFirstListedAddressAndAlwaysTerminated)
{
    const std::vector<std::string> addresses = Platform::localIPv4Addresses();
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    const bool found = Service::getFirstAdapterIp(buffer, sizeof buffer);
    EXPECT_EQ(found, !addresses.empty());
    if (found) {
        EXPECT_EQ(std::string(buffer), addresses.front());
    }
    char tiny[4];
    if (found) {
        ASSERT_TRUE(Service::getFirstAdapterIp(tiny, sizeof tiny));
        EXPECT_EQ(std::string(tiny), addresses.front().substr(0, 3));
    }
    EXPECT_FALSE(Service::getFirstAdapterIp(nullptr, 16));
}

} // namespace

} // namespace vl_test_DefaultConfigTest
