// The shared serial port compact: line attributes written to and read back
// from "Comm" or "Ptz", and data through the serial port component.
#include <gtest/gtest.h>

#include <string>

#include "app/local/IDevCommPort.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/ShareCommCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_ShareCommCompactTest {

using DVRIPTest::TFake;
using Zolva2ProtocolCompact::CommAttribute;

// A configuration manager that keeps what is submitted, so that a setting
// reads back.
class StoringConfigManager : public DVRIPTest::RecordingConfigManager {
public:
    bool setConfig(const char* name, const Json::Value& table, int& caller, int flags) override
    {
        RecordingConfigManager::setConfig(name, table, caller, flags);
        tables[name] = table;
        caller |= options;
        return accept;
    }
    bool accept = true;
    int options = 0;
};

class FakeCommPort : public TFake<Comm::IDevCommPort> {
public:
    explicit FakeCommPort(const char* bus = "RS-232") { attributes["Bus"] = bus; }
    bool getAttribute(Json::Value& out) override
    {
        out = attributes;
        return true;
    }
    bool attach(DataProc) override { return ++attaches, takes; }
    bool detach(DataProc) override { return takes; }
    bool write(const uint8_t*, int32_t length, int32_t& n) override
    {
        written += length;
        n = length;
        return true;
    }
    Json::Value attributes;
    bool takes = true;
    int attaches = 0;
    int written = 0;
};

// Two ports: 0 on RS-232, 1 on RS-485.
class FakeCommPorts : public Comm::IDevCommPort::IFactory {
public:
    FakeCommPorts() { registerFactory(Comm::IDevCommPort::iid()); }
    ~FakeCommPorts() override { unregisterFactory(Comm::IDevCommPort::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& count) override
    {
        count = 2;
        return true;
    }
    Component::IUnknown* create(int port) override
    {
        asked.push_back(port);
        return port == 0 ? &rs232 : port == 1 ? &rs485 : nullptr;
    }
    FakeCommPort rs232{"RS-232"};
    FakeCommPort rs485{"RS-485"};
    std::vector<int> asked;
};

class FakeMagicBox : public TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::string(name) == "ShareComConfig")
            value = shareCom;
        return true;
    }
    bool reboot() override
    {
        ++reboots;
        return true;
    }
    Json::Value shareCom;
    int reboots = 0;
};

class ShareCommFixture : public DVRIPTest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        m_configFactory = std::make_unique<DVRIPTest::TFakeFactory<Manager::IConfigManager>>(&m_config);
        m_ports = std::make_unique<FakeCommPorts>();
        m_config.tables["Comm"] = parse(R"([{"Attribute":[9600,8,"None","1"],"Mode":"","Protocol":"Console"},
                                            {"Attribute":[9600,8,"None","1"],"Mode":""}])");
        m_config.tables["Ptz"] = parse(R"([{"Attribute":[2400,8,"None","1"],"Address":1}])");
    }
    // Attaches a receiver, so that the attributes are read.
    void attach(CShareCommCompact& compact)
    {
        ASSERT_TRUE(compact.setCommDataProc(true, CShareCommCompact::DataProc()));
    }

    StoringConfigManager m_config;
    std::unique_ptr<DVRIPTest::TFakeFactory<Manager::IConfigManager>> m_configFactory;
    std::unique_ptr<FakeCommPorts> m_ports;
};

std::string line(const Json::Value& table, int index)
{
    return Utils::jsonWriteCompact(table[index]["Attribute"]);
}

TEST_F(ShareCommFixture, EveryBaudRateReadsBack)
{
    CShareCommCompact compact(CShareCommCompact::rs232, 1);
    attach(compact);
    const unsigned rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (uint8_t code = 1; code <= 8; ++code) {
        ASSERT_TRUE(compact.setCommConfig(CommAttribute{code, 7, 1, 3})) << int(code);
        EXPECT_EQ(m_config.tables["Comm"][1]["Attribute"][0].asUInt(), rates[code - 1]);
        CommAttribute back{};
        uint8_t attached = 0;
        ASSERT_TRUE(compact.queryCommStatesAndAttributes(attached, back));
        EXPECT_EQ(attached, 1);
        EXPECT_EQ(back.baudRate, code);
        EXPECT_EQ(back.dataBits, 7);
    }
    for (uint8_t bad : {0, 9, 255})
        EXPECT_FALSE(compact.setCommConfig(CommAttribute{bad, 8, 1, 3})) << int(bad);
    // A stored rate outside the list does not read.
    m_config.tables["Comm"][1]["Attribute"][0] = 300;
    CommAttribute back{};
    uint8_t attached = 0;
    EXPECT_FALSE(compact.queryCommStatesAndAttributes(attached, back));
}

TEST_F(ShareCommFixture, StopBitsAndParityOnBothLines)
{
    struct Case {
        uint32_t type;
        uint8_t stop;
        uint8_t parity;
        const char* written;  // null: refused
        uint8_t stopBack;
        uint8_t parityBack;
    } cases[] = {
        {CShareCommCompact::rs232, 1, 3, R"([9600,8,"None","1"])", 1, 3},
        {CShareCommCompact::rs232, 2, 1, R"([9600,8,"Odd","1.5"])", 2, 1},
        {CShareCommCompact::rs232, 3, 2, R"([9600,8,"Even","2"])", 3, 2},
        {CShareCommCompact::rs232, 1, 4, R"([9600,8,"Mark","1"])", 1, 4},
        {CShareCommCompact::rs232, 1, 5, R"([9600,8,"Space","1"])", 1, 5},
        {CShareCommCompact::rs232, 4, 3, nullptr, 0, 0},
        {CShareCommCompact::rs232, 1, 6, nullptr, 0, 0},
        {CShareCommCompact::rs232, 1, 0, nullptr, 0, 0},
        {CShareCommCompact::rs485, 2, 3, R"([9600,8,"None","2"])", 2, 3},
        {CShareCommCompact::rs485, 3, 2, R"([9600,8,"Even","2"])", 2, 2},
        {CShareCommCompact::rs485, 1, 1, R"([9600,8,"Odd","1"])", 1, 1},
        {CShareCommCompact::rs485, 1, 4, nullptr, 0, 0},
        {CShareCommCompact::rs485, 0, 3, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " stop " + std::to_string(c.stop) + " parity " + std::to_string(c.parity));
        CShareCommCompact compact(c.type, 0);
        attach(compact);
        const char* table = c.type == CShareCommCompact::rs485 ? "Ptz" : "Comm";
        Json::Value before = m_config.tables[table];
        m_config.submissions.clear();
        bool ok = compact.setCommConfig(CommAttribute{4, 8, c.stop, c.parity});
        ASSERT_EQ(ok, c.written != nullptr);
        if (!ok) {
            EXPECT_TRUE(m_config.submissions.empty());
            EXPECT_EQ(m_config.tables[table], before);
            continue;
        }
        EXPECT_EQ(line(m_config.tables[table], 0), std::string(c.written) + "\n");
        CommAttribute back{};
        uint8_t attached = 0;
        ASSERT_TRUE(compact.queryCommStatesAndAttributes(attached, back));
        EXPECT_EQ(back.stopBits, c.stopBack);
        EXPECT_EQ(back.parity, c.parityBack);
    }
}

TEST_F(ShareCommFixture, WhereThePortsEntryIs)
{
    // RS-232: the port's entry of "Comm", with an empty "Mode".
    CShareCommCompact serial(CShareCommCompact::rs232, 0);
    m_config.tables["Comm"][0]["Mode"] = "485";
    ASSERT_TRUE(serial.setCommConfig(CommAttribute{4, 8, 1, 3}));
    EXPECT_EQ(Utils::jsonWriteCompact(m_config.tables["Comm"][0]),
              "{\"Attribute\":[9600,8,\"None\",\"1\"],\"Mode\":\"\",\"Protocol\":\"Console\"}\n");
    EXPECT_NE(m_config.submissions.back().caller, Manager::IConfigManager::localCaller);

    // RS-485 without the multi-port switch: "Ptz"[0], "Mode" untouched,
    // whatever the port number.
    CShareCommCompact bus(CShareCommCompact::rs485, 5);
    ASSERT_TRUE(bus.setCommConfig(CommAttribute{2, 8, 1, 3}));
    EXPECT_EQ(Utils::jsonWriteCompact(m_config.tables["Ptz"][0]),
              "{\"Address\":1,\"Attribute\":[2400,8,\"None\",\"1\"]}\n");
    EXPECT_EQ(m_config.submissions.back().name, "Ptz");

    // A port past the table.
    CShareCommCompact past(CShareCommCompact::rs232, 2);
    EXPECT_FALSE(past.setCommConfig(CommAttribute{4, 8, 1, 3}));
    m_config.tables.erase("Comm");
    EXPECT_FALSE(serial.setCommConfig(CommAttribute{4, 8, 1, 3}));
    m_config.tables["Comm"] = parse(R"([7])");
    EXPECT_FALSE(serial.setCommConfig(CommAttribute{4, 8, 1, 3}));
}

TEST_F(ShareCommFixture, MultiPortSwitch)
{
    FakeMagicBox box;
    box.shareCom = parse(R"({"multiCom":{"Enable":true}})");
    DVRIPTest::TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    CShareCommCompact bus(CShareCommCompact::rs485, 1);
    EXPECT_TRUE(bus.multiCom());
    ASSERT_TRUE(bus.setCommConfig(CommAttribute{4, 8, 2, 3}));
    EXPECT_EQ(m_config.tables["Comm"][1]["Mode"].asString(), "485");
    EXPECT_EQ(line(m_config.tables["Comm"], 1), "[9600,8,\"None\",\"2\"]\n");
    // The port's own number, without asking the ports.
    EXPECT_EQ(bus.findDevCommPort(), 1u);
    EXPECT_TRUE(m_ports->asked.empty());
    attach(bus);
    CommAttribute back{};
    uint8_t attached = 0;
    ASSERT_TRUE(bus.queryCommStatesAndAttributes(attached, back));
    EXPECT_EQ(back.stopBits, 2);

    // A change that needs a restart restarts the device.
    m_config.options = 2;
    ASSERT_TRUE(bus.setCommConfig(CommAttribute{4, 8, 1, 3}));
    EXPECT_EQ(box.reboots, 1);

    box.shareCom = parse(R"({"multiCom":{"Enable":1}})");
    EXPECT_FALSE(CShareCommCompact(CShareCommCompact::rs485, 1).multiCom());
}

TEST_F(ShareCommFixture, ConfigurationRefusal)
{
    CShareCommCompact serial(CShareCommCompact::rs232, 0);
    m_config.accept = false;
    EXPECT_FALSE(serial.setCommConfig(CommAttribute{4, 8, 1, 3}));
    EXPECT_EQ(m_config.submissions.size(), 1u);
}

TEST_F(ShareCommFixture, DataThroughThePortOfTheLine)
{
    CShareCommCompact serial(CShareCommCompact::rs232, 7);
    CShareCommCompact bus(CShareCommCompact::rs485, 8);
    EXPECT_EQ(serial.findDevCommPort(), 0u);
    EXPECT_EQ(bus.findDevCommPort(), 1u);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(bus.writeCommData(bytes, 3));
    EXPECT_EQ(m_ports->rs485.written, 3);

    // Nothing attached yet: the attribute is not read.
    CommAttribute untouched{9, 9, 9, 9};
    uint8_t attached = 7;
    EXPECT_TRUE(serial.queryCommStatesAndAttributes(attached, untouched));
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(untouched.baudRate, 9);

    // A port that refuses the receiver leaves the compact detached.
    m_ports->rs232.takes = false;
    EXPECT_FALSE(serial.setCommDataProc(true, CShareCommCompact::DataProc()));
    EXPECT_TRUE(serial.queryCommStatesAndAttributes(attached, untouched));
    EXPECT_EQ(attached, 0);
    m_ports->rs232.takes = true;
    EXPECT_TRUE(serial.setCommDataProc(true, CShareCommCompact::DataProc()));
    m_ports->rs232.takes = false;
    EXPECT_FALSE(serial.setCommDataProc(false, CShareCommCompact::DataProc()));
    CommAttribute back{};
    EXPECT_FALSE(serial.queryCommStatesAndAttributes(attached, back));  // port 7 is past "Comm"
    EXPECT_EQ(attached, 1);

    EXPECT_TRUE(serial.setRecordCommData(42));
}

TEST_F(ShareCommFixture, WithoutSerialPorts)
{
    m_ports.reset();
    CShareCommCompact serial(CShareCommCompact::rs232, 1);
    EXPECT_EQ(serial.findDevCommPort(), 1u);
    const uint8_t bytes[] = {1};
    EXPECT_FALSE(serial.writeCommData(bytes, 1));
    EXPECT_FALSE(serial.setCommDataProc(true, CShareCommCompact::DataProc()));
    CommAttribute untouched{9, 9, 9, 9};
    uint8_t attached = 7;
    EXPECT_TRUE(serial.queryCommStatesAndAttributes(attached, untouched));
    EXPECT_EQ(attached, 0);
    // The attributes are kept in the configuration all the same.
    EXPECT_TRUE(serial.setCommConfig(CommAttribute{5, 8, 1, 3}));
}

// The first request for a port fixes its type; ports are kept.
TEST_F(ShareCommFixture, FactoryKeepsOneCompactPerPort)
{
    initCompactFactories();
    using Zolva2ProtocolCompact::IShareCommCompact;
    const Component::ComSelChannelInfo login(-1, nullptr, -1);
    Component::TComPtr<IShareCommCompact> a = Component::getComponentInstance<IShareCommCompact>(1u, 3u, login);
    Component::TComPtr<IShareCommCompact> b = Component::getComponentInstance<IShareCommCompact>(0u, 3u, login);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(static_cast<CShareCommCompact*>(a.get())->portType(), 1u);
    EXPECT_STREQ(a->getVersion().name, "CShareComm");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
