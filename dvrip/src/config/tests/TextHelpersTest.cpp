// Decimal text, "key:value" lines and address checks of the configuration
// commands; the address answers are compared with Python's ipaddress.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/config/TextHelpers.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TextHelpersTest {

// Asks address_reference.py the questions (one a line) and expects its
// answers to be `answers`.
void expectPythonAgrees(const std::string& text, const std::vector<bool>& answers)
{
    TestSupport::CTempDir dir("vl_address_");
    std::string input = dir.file("questions");
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    int rc = 0;
    std::string out = TestSupport::runCommand(
        "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/address_reference.py' < '" + input + "'", &rc);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream reference(out);
    std::istringstream asked(text);
    std::string line, question;
    size_t i = 0;
    while (std::getline(reference, line) && std::getline(asked, question)) {
        ASSERT_LT(i, answers.size());
        EXPECT_EQ(answers[i], line == "1") << question;
        ++i;
    }
    EXPECT_EQ(i, answers.size());
}

TEST(TextHelpers, ParseAndFormatDecimal)
{
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"1234", 1234},
        {"", 0},
        {"12a", 169},                 // 100 + 20 + 49: no digit check
        {"-1", -29},                  // '-' is 45: -3 x 10 + 1, no sign
        {"4294967296", 0},            // wraps in 32 bits
        {"2147483648", INT32_MIN},
        {" 7", -153},                 // a blank is 32 - 48 = -16 tens
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
    EXPECT_EQ(parseDecimal(nullptr), 0);

    EXPECT_STREQ(formatDecimal(INT32_MIN), "-2147483648");
    const char* first = formatDecimal(42);
    EXPECT_STREQ(first, "42");
    EXPECT_EQ(formatDecimal(7), first);  // one reused buffer
}

TEST(TextHelpers, ScanDecimalsReadsAsSscanf)
{
    // The C library's sscanf is the reference wherever it is defined (no
    // number beyond 32 bits).
    const char* dst = "%d&&%d,%d,%d,%d,%d,%d::%d,%d,%d,%d,%d,%d";
    const char* section = "%d %2d:%2d:%2d-%2d:%2d:%2d";
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {dst, "1&&2020,3,5,0,2,30::2021,10,5,0,3,45"}, {dst, "1&&2020,3,5,0,2::2021,10,5,0,3"},
        {dst, " 01&& -2020,+3, 5,0,2,30::2021"},      {dst, "1 &&2020"},
        {dst, "&&2020"},                              {dst, ""},
        {dst, "1&&2020,3,5,0,2,30::2021,10,5,0,3,45,77"},
        {section, "1 06:30:00-18:00:00"},             {section, "0 6:3:0-18:00:00"},
        {section, "1\t\n123:00:00-00:00:00"},         {section, "1 12:3456:00-00:00:00"},
        {section, "2 -1:+2:00-00:00:00"},             {section, "1 06:30:00 - 18:00:00"},
        {section, "1 06-30"},                         {section, "x"},
        {section, "1   06:30:00-18:00:0"},            {section, "7"},
    };
    for (const Case& c : cases) {
        int32_t ours[13];
        int theirs[13];
        for (int i = 0; i < 13; ++i)
            ours[i] = theirs[i] = -12345;
        int n = scanDecimals(c.text, c.format, ours, 13);
        int m = std::sscanf(c.text, c.format, &theirs[0], &theirs[1], &theirs[2], &theirs[3], &theirs[4], &theirs[5],
                            &theirs[6], &theirs[7], &theirs[8], &theirs[9], &theirs[10], &theirs[11], &theirs[12]);
        EXPECT_EQ(n, m < 0 ? 0 : m) << c.text;
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(ours[i], theirs[i]) << c.text << " value " << i;
    }
    // Beyond 32 bits the number wraps instead of overflowing.
    int32_t v = 0;
    EXPECT_EQ(scanDecimals("4294967297", "%d", &v, 1), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(scanDecimals(nullptr, "%d", &v, 1), 0);
}

TEST(TextHelpers, TextValueOfKeyLines)
{
    struct Case {
        const char* text;
        const char* key;
        int size;
        int result;
        const char* value;  // the buffer after the call ("*" untouched)
    } cases[] = {
        {"Enable:  1\r\n", "Enable", 4, 0, "1"},
        {"Enable:  1\r\n", "Port", 4, -1, "*"},
        {"Enable: 1", "Enable", 4, -2, "*"},
        {"Port: 1234\r\n", "Port", 4, -3, "*"},
        {"Port: 123\r\n", "Port", 4, 0, "123"},
        {"Enable 1\r\nX:2\r\n", "Enable", 4, 0, "2"},        // the next colon, on a later line
        {"NoColon\r\n", "NoColon", 4, -1, "*"},
        {"SubEnable:a \r\nEnable:b\r\n", "Enable", 8, 0, "a "},  // plain text: the tail of a longer key, blanks kept
        {"Key:\r\n", "Key", 1, 0, ""},
        {"Key:x\r\n", "", 8, -1, "*"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '*', sizeof buffer);
        buffer[1] = '\0';
        EXPECT_EQ(getTextValue(c.text, c.key, buffer, c.size), c.result) << c.text << " / " << c.key;
        EXPECT_STREQ(buffer, c.value) << c.text << " / " << c.key;
    }
    char buffer[4] = "*";
    EXPECT_EQ(getTextValue(nullptr, "K", buffer, 4), -1);
    EXPECT_EQ(getTextValue("K:1\r\n", nullptr, buffer, 4), -1);
}

std::string ipv6Text(const uint8_t bytes[16])
{
    char text[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, bytes, text, sizeof text);
    return text;
}

TEST(TextHelpers, FieldsOfANameAndValueLine)
{
    struct Case {
        const char* line;
        int index;
        const char* field;
    } cases[] = {
        {"Record.Channel:3", 0, "Record.Channel"},
        {"Record.Channel:3", 1, "3"},
        // A further ':' ends the value; tabs and line ends go, blanks stay.
        {"Proxy:10.0.0.1:5060", 1, "10.0.0.1"},
        {"Proxy:10.0.0.1:5060", 2, "5060"},
        {"\tName : a b \r\n", 0, "Name "},
        {"\tName : a b \r\n", 1, " a b "},
        {"NoColon", 1, ""},
        {"Key:", 1, ""},
        {"", 0, ""},
        {"a:b", -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRealValue(c.line, c.index), c.field) << c.line << " " << c.index;
}

TEST(TextHelpers, AddressesAgreeWithPython)
{
    const char* texts[] = {
        "192.168.1.10", "0.0.0.0", "255.255.255.255", "256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", " 1.2.3.4",
        "1.2.3.4 ", "1..2.3", "", "fe80::1", "::", "::1", "2001:db8::ff", "::ffff:1.2.3.4", "::ffff:1.2.3.04",
        "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8:9", "1::2::3", "fe80::1%eth0", "fe80::1%3", "fe80::1%", "::1%1%2",
        "[::1]", "[::1]:80", "::1:", "12345::", "::00001", "1:2:3:4:5:6:1.2.3.4", "FE80::ABCD", "g::1", "1.2.3.4%1",
    };
    std::ostringstream questions;
    std::vector<bool> answers;
    for (const char* t : texts) {
        questions << "V4 " << t << "\n";
        answers.push_back(isValidIPv4Address(t));
        questions << "V6 " << t << "\n";
        answers.push_back(isValidIPv6Address(t));
    }
    // Prefixes: fixed cases, then random pairs that share a random number
    // of leading bits, for every length from -2 to 130.
    struct Pair {
        const char* a;
        const char* b;
    } pairs[] = {{"2001:db8::1", "2001:db8::ff"}, {"2001:db8::1", "2001:db9::1"}, {"", ""},
                 {"", "::1"}, {"fe80::1%eth0", "fe80::2"}, {"::1", "not"}};
    std::mt19937 random(24);
    auto ask = [&](const std::string& a, const std::string& b, int n) {
        questions << "P " << (a.empty() ? "-" : a) << " " << (b.empty() ? "-" : b) << " " << n << "\n";
        answers.push_back(isSameIPv6Prefix(a.c_str(), b.c_str(), n));
    };
    for (const Pair& p : pairs)
        for (int n : {-1, 0, 1, 15, 16, 17, 32, 33, 64, 127, 128, 129, 200})
            ask(p.a, p.b, n);
    for (int n = -2; n <= 130; ++n) {
        for (int k = 0; k < 4; ++k) {
            uint8_t a[16], b[16];
            for (int i = 0; i < 16; ++i)
                a[i] = b[i] = static_cast<uint8_t>(random());
            int shared = static_cast<int>(random() % 129);
            if (shared < 128)
                b[shared / 8] ^= static_cast<uint8_t>(0x80 >> (shared % 8));
            ask(ipv6Text(a), ipv6Text(b), n);
        }
    }
    EXPECT_FALSE(isValidIPv4Address(nullptr));
    EXPECT_FALSE(isValidIPv6Address(nullptr));
    EXPECT_FALSE(isSameIPv6Prefix(nullptr, "::1", 0));

    expectPythonAgrees(questions.str(), answers);
}

TEST(TextHelpers, NumberBehindAKey)
{
    const std::string thirtyThree(33, '7');
    struct Number {
        std::string text;
        int rc;
        uint32_t value;  // 99 stands for "left alone"
    } numbers[] = {
        {"PacketSequence:7\r\n", 0, 7},
        {"X\r\nPacketSequence: 12abc\r\n", 0, 12},
        {"PacketSequence:-1\r\n", 0, 0xFFFFFFFFu},
        {"PacketSequence:4294967297\r\n", 0, 1},      // wraps in 32 bits
        {"PacketSequence:abc\r\n", 0, 0},
        {"PacketSequence:" + std::string(32, '1').replace(0, 30, 30, ' ') + "\r\n", 0, 11},
        {"PacketSequence:" + thirtyThree + "\r\n", -1, 99},
        {"PacketSequence:7", -1, 99},                 // no line end
        {"PacketSequence:\r\n", -1, 99},
        {"Other:7\r\n", -1, 99},
        {"", -1, 99},
    };
    for (const Number& n : numbers) {
        uint32_t value = 99;
        EXPECT_EQ(GetNumberValue(n.text, "PacketSequence:", value), n.rc) << n.text;
        EXPECT_EQ(value, n.value) << n.text;
    }
    uint32_t value = 99;
    EXPECT_EQ(GetNumberValue("a:1\r\n", nullptr, value), -1);
    // The colon searched for is the first one at or after the key.
    EXPECT_EQ(GetNumberValue("DisChn 5:3\r\n", "DisChn", value), 0);
    EXPECT_EQ(value, 3u);
}

// The host of an RTSP URL; every address found, and every dotted quad
// passed over, is judged by Python's ipaddress as well.
TEST(TextHelpers, AddressOfRtspUrl)
{
    struct Case {
        const char* url;
        const char* host;      // "" when none is found
        const char* refused;   // a dotted quad that the scan passes over
    } cases[] = {
        {"rtsp://192.168.1.10:554/cam/realmonitor?channel=1", "192.168.1.10", nullptr},
        {"rtsp://admin:pw@10.0.0.7/live", "10.0.0.7", nullptr},
        {"rtsp://10.1.2.3", "10.1.2.3", nullptr},                // the host ends the text
        {"rtsp://camera.local:554/stream", "", nullptr},         // a name host
        {"rtsp://300.1.2.3/main", "", "300.1.2.3"},              // a group of 300
        {"rtsp://300.1.2.3/relay/172.16.0.9/x", "172.16.0.9", "300.1.2.3"},
        {"rtsp://1.2.3.4.5/x", "1.2.3.4", nullptr},              // five groups: the first four
        {"rtsp://cam/1", "", nullptr},                           // a single digit at the end
        {"rtsp://1.2.3/x", "", nullptr},
        {"rtsp://01.2.3.4/x", "", "01.2.3.4"},
        {"http://10.0.0.1/", "", nullptr},
        {"RTSP://10.0.0.1/", "", nullptr},
        {"", "", nullptr},
    };
    std::ostringstream questions;
    std::vector<bool> answers;
    for (const Case& c : cases) {
        std::string host = "unchanged";
        const int rc = GetIpFromRtspUrl(host, c.url, 127);
        if (*c.host == '\0') {
            EXPECT_EQ(rc, -1) << c.url;
            EXPECT_EQ(host, "unchanged") << c.url;
        } else {
            EXPECT_EQ(rc, 0) << c.url;
            EXPECT_EQ(host, c.host) << c.url;
            questions << "V4 " << c.host << "\n";
            answers.push_back(true);
        }
        if (c.refused != nullptr) {
            questions << "V4 " << c.refused << "\n";
            answers.push_back(false);
        }
    }
    std::string cut;
    EXPECT_EQ(GetIpFromRtspUrl(cut, "rtsp://192.168.100.200/", 7), 0);
    EXPECT_EQ(cut, "192.168");

    expectPythonAgrees(questions.str(), answers);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
