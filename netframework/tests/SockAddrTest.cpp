#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>

#include <string>

#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockAddrStorage.h"

namespace vl_test_SockAddrTest {

using namespace Zolva::NetFramework;

TEST(SockAddrIPv4, ParsesNumericAndMappedTexts) {
  struct Case {
    const char* text;
    int result;
    const char* ip;
  } cases[] = {
      {"192.168.1.20", 0, "192.168.1.20"}, {"::ffff:10.1.2.3", 0, "10.1.2.3"}, {"", 0, "0.0.0.0"},
      {nullptr, 0, "0.0.0.0"},             {"::1", -1, "9.9.9.9"},             {"fe80::1", -1, "9.9.9.9"},
  };
  for (const auto& c : cases) {
    CSockAddrIPv4 a("9.9.9.9", 80);
    EXPECT_EQ(c.result, a.SetIp(c.text)) << (c.text ? c.text : "(null)");
    char buf[32];
    EXPECT_STREQ(c.ip, a.GetIpStr(buf, sizeof buf));
    EXPECT_EQ(80, a.GetPort());
  }
}

TEST(SockAddrIPv4, IpTextIsCutToTheBuffer) {
  CSockAddrIPv4 a("10.1.2.3", 1);
  char buf[16];
  EXPECT_EQ(nullptr, a.GetIpStr(buf, 6));
  EXPECT_EQ(nullptr, a.GetIpStr(nullptr, 16));
  EXPECT_STREQ("10.1.2", a.GetIpStr(buf, 7));
  EXPECT_EQ(0x0A010203u, a.GetIp());
}

TEST(SockAddrIPv4, ValidityAndReservedPorts) {
  EXPECT_TRUE(CSockAddrIPv4().IsValid());
  EXPECT_FALSE(CSockAddrIPv4("255.255.255.255", 0).IsValid());
  EXPECT_TRUE(CSockAddrIPv4("255.255.255.255", 1).IsValid());

  struct {
    uint16_t port;
    bool reserved;
  } ports[] = {{0, true},      {1024, true},    {1025, false},   {1900, true},    {3800, true},
               {5000, true},   {5050, true},    {8089, false},   {8090, true},    {8121, true},
               {8122, false},  {9999, true},    {37776, true},   {37777, true},   {37778, true},
               {37779, false}, {37780, true},   {37880, true},   {37881, false},  {39999, true},
               {40000, false}, {65535, false}};
  for (auto p : ports) EXPECT_EQ(p.reserved, CSockAddrIPv4("0.0.0.0", p.port).IsReservedPort()) << p.port;
}

TEST(SockAddrIPv6, ValidityAndParsing) {
  EXPECT_FALSE(CSockAddrIPv6("::", 5000).IsValid());
  EXPECT_FALSE(CSockAddrIPv6("::1", 0).IsValid());
  EXPECT_TRUE(CSockAddrIPv6("::1", 5000).IsValid());

  CSockAddrIPv6 a;
  a.SetPort(777);
  ASSERT_EQ(0, a.SetIp("10.1.2.3"));
  char buf[64];
  EXPECT_STREQ("[::ffff:10.1.2.3]:777", a.GetIpStr(buf, sizeof buf));
  EXPECT_EQ(777, a.GetPort());
  EXPECT_EQ(nullptr, a.GetIpStr(buf, 16));

  CSockAddrIPv6 b("::1", 0);
  EXPECT_STREQ("::1", b.GetIpStr(buf, sizeof buf));
  // The bracketed form that GetIpStr writes parses back, port included.
  CSockAddrIPv6 c;
  ASSERT_EQ(0, c.SetIp("[fe80::1]:5000"));
  EXPECT_EQ(5000, c.GetPort());
}

TEST(SockAddrIPv6, SetAddrRefusesOtherFamilies) {
  CSockAddrIPv6 a("::1", 5000);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  EXPECT_EQ(-1, a.SetAddr(reinterpret_cast<sockaddr*>(&v4)));
  EXPECT_EQ(-1, a.SetAddr(static_cast<const sockaddr*>(nullptr)));
  EXPECT_EQ(5000, a.GetPort());
  EXPECT_TRUE(a.IsValid());
}

TEST(SockAddrStorage, KindsLengthsAndValidity) {
  struct {
    const char* text;
    uint16_t port;
    int realType;
    int len;
  } cases[] = {
      {"192.168.1.10", 80, 1, 16},
      {"fe80::1", 80, 2, 28},
      {"192.168.1.10", 0, 0, 16},
  };
  for (auto c : cases) {
    CSockAddrStorage s;
    ASSERT_EQ(0, s.SetAddr(c.text, c.port)) << c.text;
    EXPECT_EQ(c.realType, s.GetRealType()) << c.text;
    EXPECT_EQ(c.len, s.GetAddrLen()) << c.text;
    EXPECT_EQ(c.port != 0, s.IsValid());
  }
}

TEST(SockAddrStorage, MappedTextCarriesThePortInTheAddressItHandsOut) {
  CSockAddrStorage s;
  ASSERT_EQ(0, s.SetAddr("::ffff:10.1.2.3", 8000));
  sockaddr_storage ss{};
  ASSERT_NE(nullptr, s.GetAddr(reinterpret_cast<sockaddr*>(&ss)));
  if (ss.ss_family == AF_INET6) EXPECT_EQ(8000, ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port));
  else EXPECT_EQ(8000, ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port));
}

TEST(SockAddrStorage, FailedParseLeavesNothingValid) {
  CSockAddrStorage s;
  ASSERT_EQ(0, s.SetAddr("fe80::1", 80));
  EXPECT_EQ(-1, s.SetIp("fe80::zz::1"));
  EXPECT_FALSE(s.IsValid());
  EXPECT_EQ(0, s.GetRealType());
  char buf[64];
  EXPECT_EQ(nullptr, s.GetIpStr(buf, sizeof buf));
  EXPECT_EQ(-1, s.SetIp(nullptr));
}

TEST(SockAddrStorage, TextLimitsAndPlatformAddresses) {
  CSockAddrStorage s;
  ASSERT_EQ(0, s.SetAddr("10.0.0.1", 1));
  char buf[16];
  EXPECT_EQ(nullptr, s.GetIpStr(buf, 8));
  EXPECT_STREQ("10.0.0.1", s.GetIpStr(buf, 9));

  CSockAddrStorage t;
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::5", &a6.sin6_addr);
  a6.sin6_port = htons(4321);
  ASSERT_EQ(0, t.SetAddr(reinterpret_cast<sockaddr*>(&a6)));
  EXPECT_EQ(2, t.GetRealType());
  EXPECT_EQ(4321, t.GetPort());
  char big[64];
  EXPECT_STREQ("2001:db8::5", t.GetIpStr(big, sizeof big));
}

} // namespace vl_test_SockAddrTest
