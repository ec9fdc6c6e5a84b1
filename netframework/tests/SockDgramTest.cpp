#include <arpa/inet.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockDgram.h"

namespace vl_test_SockDgramTest {

using namespace Zolva::NetFramework;

namespace {
bool readable(int fd, int ms = 10000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}
}  // namespace

TEST(SockDgram, OpenWithoutAddress) {
  CSockDgram d;
  EXPECT_EQ(-1, d.Open(nullptr, true));
  EXPECT_EQ(0, d.Open(nullptr, false));
  EXPECT_TRUE(d.IsValid());
  EXPECT_EQ(nullptr, d.GetGroupAddr());
}

TEST(SockDgram, SendParameterChecks) {
  CSockDgram d;
  ASSERT_EQ(0, d.Open(nullptr));
  CSockAddrIPv4 to("127.0.0.1", 9);
  EXPECT_EQ(-1, d.Send("x", 0, &to));
  EXPECT_EQ(-1, d.Send(nullptr, 1, &to));
  EXPECT_EQ(-1, d.Send("x", 1)) << "no default remote";
  CSockAddrIPv6 bad("::", 0);
  EXPECT_EQ(-1, d.Send("x", 1, &bad));
  char buf[4];
  EXPECT_EQ(0, d.Recv(buf, sizeof buf)) << "nothing waiting";
  EXPECT_EQ(-1, d.Recv(buf, 0));
}

TEST(SockDgram, UnicastRoundTripAndOversizeDatagram) {
  CSockDgram rx, tx;
  CSockAddrIPv4 local("127.0.0.1", 0);
  ASSERT_EQ(0, rx.Open(&local));
  EXPECT_EQ(nullptr, rx.GetGroupAddr()) << "a unicast address joins nothing";
  CSockAddrIPv4 bound;
  ASSERT_EQ(0, rx.GetLocalAddr(bound));
  ASSERT_EQ(0, tx.Open(nullptr));
  tx.SetDefaultRemote(&bound);

  EXPECT_EQ(5, tx.Send("hello", 5));
  ASSERT_TRUE(readable(rx.GetHandle()));
  char buf[16];
  CSockAddrIPv4 from;
  EXPECT_EQ(5, rx.Recv(buf, sizeof buf, &from));
  EXPECT_EQ(0x7F000001u, from.GetIp());

  // A datagram larger than the buffer is an error, not a cut-off message.
  std::string big(100, 'b');
  EXPECT_EQ(100, tx.Send(big.data(), 100));
  ASSERT_TRUE(readable(rx.GetHandle()));
  EXPECT_EQ(-1, rx.Recv(buf, sizeof buf));
  // The next datagram reads normally.
  EXPECT_EQ(3, tx.Send("abc", 3));
  ASSERT_TRUE(readable(rx.GetHandle()));
  EXPECT_EQ(3, rx.Recv(buf, sizeof buf));
}

TEST(SockDgram, MulticastJoinAndLoopbackDelivery) {
  CSockDgram rx;
  CSockAddrIPv4 group("239.255.42.42", 36666);
  if (rx.Open(&group, true) != 0) GTEST_SKIP() << "no multicast route: " << strerror(errno);
  ASSERT_NE(nullptr, rx.GetGroupAddr());
  const auto* g = dynamic_cast<const CSockAddrIPv4*>(rx.GetGroupAddr());
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(36666, g->GetPort());
  CSockAddrIPv4 bound;
  ASSERT_EQ(0, rx.GetLocalAddr(bound));
  EXPECT_EQ(0u, bound.GetIp()) << "a group binds the wildcard address";
  EXPECT_EQ(36666, bound.GetPort());

  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  unsigned char loop = 1;
  setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(36666);
  inet_pton(AF_INET, "239.255.42.42", &to.sin_addr);
  // Other tests may share the group: look for our own payload.
  std::string payload = "mcast-" + std::to_string(getpid());
  bool got = false;
  for (int attempt = 0; attempt < 5 && !got; ++attempt) {
    ASSERT_EQ(static_cast<ssize_t>(payload.size()),
              sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    while (!got && readable(rx.GetHandle(), 2000)) {
      char buf[256];
      int n = rx.Recv(buf, sizeof buf);
      if (n > 0 && std::string(buf, n) == payload) got = true;
    }
  }
  close(s);
  EXPECT_TRUE(got);
}

TEST(SockDgram, MulticastRangeDecidesTheJoin) {
  CSockDgram a;
  CSockAddrIPv4 notGroup("223.255.255.255", 0);
  // Binding an address this host does not have fails; what matters is that no
  // join was attempted, so no group is stored.
  a.Open(&notGroup);
  EXPECT_EQ(nullptr, a.GetGroupAddr());

  CSockDgram b;
  CSockAddrIPv4 allHosts("224.0.0.1", 0);
  if (b.Open(&allHosts) == 0) {
    EXPECT_NE(nullptr, b.GetGroupAddr());
  }
}

TEST(SslDgram, InitIsIdempotent) {
  EXPECT_EQ(0, CSslDgram::Init());
  EXPECT_EQ(0, CSslDgram::Init());
}

} // namespace vl_test_SockDgramTest
