#include "app/local/LoginDigest.h"

#include <gtest/gtest.h>

#include "app/local/DeviceIdentity.h"
#include "app/local/tests/TestSupport.h"

namespace vl_test_LoginDigestTest {

using namespace Zolva::Manager;
using Zolva::LocalTest::runCommand;
using Zolva::LocalTest::shellQuote;

namespace {

// The digest as an independent implementation computes it.
std::string pythonDigest(const std::string& user, const std::string& random, const std::string& password)
{
    std::string script =
        "import hashlib,sys\n"
        "u,r,p,s=sys.argv[1:5]\n"
        "h=lambda t: hashlib.md5(t.encode()).hexdigest().upper()\n"
        "ha1=h(u+':Login to '+s+':'+p)\n"
        "sys.stdout.write(h(u+':'+r+':'+ha1))\n";
    int rc = 0;
    std::string out = runCommand("python3 -c " + shellQuote(script) + " " + shellQuote(user) + " " +
                                     shellQuote(random) + " " + shellQuote(password) + " " +
                                     shellQuote(kDeviceSerialNo),
                                 &rc);
    EXPECT_EQ(rc, 0);
    return out;
}

} // namespace

TEST(LoginDigest, MatchesHashlib)
{
    struct Case { const char* user; const char* random; const char* password; } cases[] = {
        {"admin", "12345", "admin123"},
        {"admin", "4294967295", ""},
        {"", "0", ""},
        {"user name", "77", "p:a:s:s"},
    };
    for (const Case& c : cases) {
        std::string expected = pythonDigest(c.user, c.random, c.password);
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_EQ(computeLoginDigest(c.user, c.random, c.password), expected) << c.user << "/" << c.password;
    }
}

TEST(LoginDigest, SerialAndRealm)
{
    const std::string serial = kDeviceSerialNo;
    ASSERT_EQ(serial.size(), 15u);
    for (char c : serial) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << c;
    }
    EXPECT_EQ(loginRealm(), "Login to " + serial);
}

TEST(LoginDigest, ScrambleRoundTrip)
{
    // byte i XOR i: byte 0 stays, byte 1 flips its low bit, ...
    EXPECT_EQ(scramblePassword("aaaa"), std::string("a`cb"));
    const char* passwords[] = {"admin", "", "P@ss w0rd!", "0123456789012345678901234567890"};
    for (const char* p : passwords) {
        std::string stored = scramblePassword(p);
        EXPECT_EQ(stored.size(), std::string(p).size());
        EXPECT_EQ(scramblePassword(stored), p);
    }
    // Longer passwords keep their first 31 characters.
    const std::string longer(40, 'x');
    EXPECT_EQ(scramblePassword(scramblePassword(longer)), std::string(31, 'x'));
    // A byte that comes out as zero ends the text.
    EXPECT_EQ(scramblePassword(std::string("ab\x02" "cd")), std::string("ac"));
}

} // namespace vl_test_LoginDigestTest
