// The text helpers of the control handler: split mode, address record and
// the simulated-key table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dvrip/src/control/CmdsCtrlProc.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CmdsCtrlProcTest {

TEST(CmdsCtrlProc, SplitModeText)
{
    struct Case {
        std::string text;
        bool ok;
        int32_t mode, sub;
    } cases[] = {
        {"SliptMode:16\r\nSubMode:3", true, 7, 2},
        {"SliptMode:8\r\nSubMode:3", true, 4, 16},
        {"SliptMode: 1 \r\nSubMode:1\r\n", true, 0, 0},
        {"SliptMode:144\r\nSubMode:2", true, 12, 1},
        {"SliptMode:5\r\nSubMode:3", false, 0, 0},
        {"SplitMode:16\r\nSubMode:3", false, 0, 0},
        {"SliptMode:16", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t mode = -1, sub = -1;
        EXPECT_EQ(CmdsCtrlProc::getSplitMode(c.text.data(), c.text.size(), mode, sub), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(mode, c.mode) << c.text;
            EXPECT_EQ(sub, c.sub) << c.text;
        }
    }
}

TEST(CmdsCtrlProc, AddressRecordIsBoundedByItsFields)
{
    std::string text = "IP:10.0.0.2\r\nSubMask:255.255.255.0\r\nGateWay:10.0.0.1\r\nMAC:" + std::string(100, 'm') +
                       "\r\nDeviceType:IPC\r\n";
    uint8_t record[512 + 16];
    std::memset(record, 0xEE, sizeof record);
    std::memset(record, 0, 512);
    ASSERT_TRUE(CmdsCtrlProc::parseIP(reinterpret_cast<const uint8_t*>(text.data()), text.size(), record));
    EXPECT_STREQ(reinterpret_cast<char*>(record), "10.0.0.2");
    EXPECT_STREQ(reinterpret_cast<char*>(record + 64), "255.255.255.0");
    EXPECT_STREQ(reinterpret_cast<char*>(record + 96), "10.0.0.1");
    // The MAC text is longer than its 64-byte field: cut, still ended.
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(record + 128)), 63u);
    EXPECT_STREQ(reinterpret_cast<char*>(record + 192), "IPC");
    EXPECT_EQ(record[512], 0xEE);

    std::string missing = "IP:1.2.3.4\r\nSubMask:x\r\n";
    EXPECT_FALSE(CmdsCtrlProc::parseIP(reinterpret_cast<const uint8_t*>(missing.data()), missing.size(), record));
    std::string huge(1024, 'a');
    EXPECT_FALSE(CmdsCtrlProc::parseIP(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), record));

    char dst[8];
    EXPECT_EQ(CmdsCtrlProc::getMidStr("a<xy>b", dst, sizeof dst, "<", ">"), 2);
    EXPECT_EQ(CmdsCtrlProc::getMidStr("a<xy", dst, sizeof dst, "<", ">"), -1);
    EXPECT_EQ(CmdsCtrlProc::getMidStr(nullptr, dst, sizeof dst, "<", ">"), -1);
}

TEST(CmdsCtrlProc, SimulatedKeyTable)
{
    struct Case {
        int key, code;
    } cases[] = {{0, 0},     {1, 0x0D},  {6, 0x27},  {7, 0x30},  {23, 0x40}, {24, 0x76}, {31, 0xFF},
                 {39, 0x22}, {40, 0xC0}, {41, 0},    {42, 0x08}, {43, 0},    {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CmdsCtrlProc::keyCodeOf(static_cast<uint8_t>(c.key)), c.code) << c.key;
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
