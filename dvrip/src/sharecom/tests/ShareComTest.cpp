// Serial-port sharing (0x20): the set-port check and the information text,
// and the requests on the real DVRIP service after a real login with the
// independent peripheral client, against this device and against a
// serial-port compact of the test's own (also one whose removal of the
// send-back fails while it keeps delivering).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "dvrip/src/compact/IShareCommCompact.h"
#include "dvrip/src/sharecom/CmdsShareCom.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeDelivery.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_ShareComTest {

using Zolva2ProtocolCompact::CommAttribute;
using Zolva2ProtocolCompact::IShareCommCompact;

TEST(ShareCom, SetPortCheck)
{
    struct Case {
        uint8_t type, baud, bits, parity;
        bool valid;
    } cases[] = {
        {1, 4, 8, 1, true},  {2, 1, 4, 3, true},  {1, 8, 8, 5, true},  {1, 0, 8, 1, false}, {1, 9, 8, 1, false},
        {1, 4, 3, 1, false}, {1, 4, 9, 1, false}, {1, 4, 8, 0, false}, {2, 4, 8, 4, false}, {2, 4, 8, 5, false},
        {1, 4, 8, 4, true},  {1, 4, 8, 6, false}, {0, 4, 8, 1, false}, {3, 4, 8, 1, false},
    };
    for (const Case& c : cases) {
        uint8_t header[32] = {0x20};
        header[8] = c.type;
        header[10] = c.baud;
        header[11] = c.bits;
        header[12] = 7;
        header[13] = c.parity;
        CommAttribute line{};
        EXPECT_EQ(CmdsShareCom::parseShareCommConfig(header, line), c.valid)
            << int(c.type) << " " << int(c.baud) << " " << int(c.bits) << " " << int(c.parity);
        if (c.valid) {
            EXPECT_EQ(line.stopBits, 7);
        }
    }
}

TEST(ShareCom, InformationText)
{
    struct Case {
        uint8_t enabled;
        CommAttribute line;
        bool ok;
        const char* text;
    } cases[] = {
        {0, {0, 0, 0, 0}, true, "States:0\r\n\r\n"},
        {1, {4, 8, 1, 3}, true, "States:1\r\nBaudBase:9600\r\nDataBits:8\r\nStopBits:1\r\nParity:3\r\n\r\n"},
        {1, {8, 4, 9, 1}, true, "States:1\r\nBaudBase:115200\r\nDataBits:4\r\nStopBits:9\r\nParity:1\r\n\r\n"},
        {1, {9, 8, 1, 3}, false, ""},
        {1, {4, 3, 1, 3}, false, ""},
        {1, {4, 8, 1, 4}, false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(CmdsShareCom::parseShareCommInfo(c.enabled, c.line, text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// A serial port's compact: keeps the line it is given, notes the data
// written, and delivers the port's bytes to the attached proc; set to fail
// its removals, it keeps the proc attached and keeps calling it.
class FakeShareComm : public DVRIPTest::TFake<IShareCommCompact> {
public:
    ~FakeShareComm() override { port.stopStreaming(); }

    bool setCommConfig(CommAttribute attribute) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_line = attribute;
        return configOk;
    }
    bool writeCommData(const uint8_t* data, int32_t length) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_written.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return true;
    }
    bool setCommDataProc(bool attach, DataProc proc) override
    {
        if (attach) {
            ++attaches;
            port.attach(proc);
            return true;
        }
        ++detaches;
        if (removeFails)
            return false;
        port.detach();
        return true;
    }
    bool queryCommStatesAndAttributes(uint8_t& enabled, CommAttribute& attribute) override
    {
        enabled = port.attached() ? 1 : 0;
        std::lock_guard<std::mutex> guard(m_lock);
        attribute = m_line;
        return queryOk;
    }

    bool deliver(const std::string& bytes)
    {
        return port.deliver(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }
    std::vector<std::string> writes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_written;
    }

    std::atomic<bool> configOk{true};
    std::atomic<bool> queryOk{true};
    std::atomic<bool> removeFails{false};
    std::atomic<int> attaches{0};
    std::atomic<int> detaches{0};
    DVRIPTest::TFakeDelivery<DataProc> port;

private:
    std::mutex m_lock;
    CommAttribute m_line{4, 8, 1, 3};
    std::vector<std::string> m_written;
};

using ShareComFactory = DVRIPTest::TFakeArgsFactory<IShareCommCompact, uint32_t, uint32_t>;
using ShareComWireTest = AdminWireFixture;
using DVRIPTest::waitFor;

TEST_F(ShareComWireTest, ThisDevicesAnswers)
{
    start();
    runPeripheral("com_system");
}

TEST_F(ShareComWireTest, RequestsReachThePortsCompact)
{
    start();
    FakeShareComm comm;
    ShareComFactory factory(&comm);
    runPeripheral("com_fake", {{"sendback",
                                [&] {
                                    // Switched on twice: one sender.
                                    EXPECT_EQ(comm.attaches.load(), 1);
                                    EXPECT_TRUE(comm.deliver("from port"));
                                }},
                               {"off",
                                [&] {
                                    // Off twice and off for a port without a sender: one removal.
                                    EXPECT_EQ(comm.detaches.load(), 1);
                                    EXPECT_FALSE(comm.deliver("late"));
                                }},
                               {"refuse", [&] {
                                    comm.configOk = false;
                                    comm.queryOk = false;
                                }}});
    EXPECT_EQ(comm.writes(), std::vector<std::string>{"to the port"});
    // Without the multi-port switch: RS-232 is port 0, RS-485 port 1.
    for (const auto& call : factory.calls())
        EXPECT_EQ(std::get<0>(call), std::get<1>(call));
}

TEST_F(ShareComWireTest, ASenderWhoseRemovalFailsOutlivesItsConnection)
{
    start();
    FakeShareComm comm;
    comm.removeFails = true;
    ShareComFactory factory(&comm);
    runPeripheral("com_keep", {{"streaming", [&] { comm.port.startStreaming([&] { return comm.deliver("tick"); }); }}});
    // The connection is gone; the port still calls its sender, which drops
    // the data (a call into a freed sender or handler is an ASan report).
    ASSERT_TRUE(waitFor([&] { return comm.detaches.load() == 1; }));
    const int before = comm.port.streamed.load();
    ASSERT_TRUE(waitFor([&] { return comm.port.streamed.load() > before + 20; }));
    comm.port.stopStreaming();
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
