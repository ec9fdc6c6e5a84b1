#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockAddrStorage.h"
#include "netframework/SockStream.h"
#include "netframework/tests/NetTestUtil.h"

namespace vl_test_SockStreamTest {

using namespace Zolva::NetFramework;

using NetTest::waitFd;

namespace {

// A listener on an ephemeral loopback port and one connected pair.
struct Loopback {
  CSockAcceptor acceptor;
  CSockStream client;
  CSockStream server;
  uint16_t port = 0;

  void open() {
    ASSERT_EQ(0, acceptor.Open(CSockAddrIPv4("127.0.0.1", 0)));
    CSockAddrIPv4 bound;
    ASSERT_EQ(0, acceptor.GetLocalAddr(bound));
    port = bound.GetPort();
    ASSERT_NE(0, port);
  }
  void connect() {
    ASSERT_EQ(0, client.Connect(CSockAddrIPv4("127.0.0.1", port)));
    ASSERT_TRUE(waitFd(acceptor.GetHandle(), POLLIN));
    CSockAddrIPv4 peer;
    ASSERT_EQ(0, acceptor.Accept(server, &peer));
    EXPECT_EQ(0x7F000001u, peer.GetIp());
    ASSERT_TRUE(waitFd(client.GetHandle(), POLLOUT));
    ASSERT_EQ(0, client.GetConnectStatus());
  }
};

}  // namespace

TEST(CSock, CloseDetachAttach) {
  CSock empty;
  EXPECT_EQ(CSock::SOCK_KIND_PLAIN, empty.GetType());
  EXPECT_EQ(-1, empty.Close());

  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
  CSock a;
  ASSERT_EQ(0, a.Attach(fds[0]));
  EXPECT_TRUE(fcntl(fds[0], F_GETFL) & O_NONBLOCK) << "attached sockets become non-blocking";
  EXPECT_EQ(-1, a.Attach(fds[1]));
  EXPECT_EQ(fds[0], a.GetHandle());
  EXPECT_EQ(fds[0], a.Detach());
  EXPECT_FALSE(a.IsValid());
  ASSERT_EQ(0, a.Attach(fds[0]));
  EXPECT_EQ(0, a.Close());
  EXPECT_EQ(-1, a.GetHandle());
  EXPECT_EQ(-1, fcntl(fds[0], F_GETFD));
  ::close(fds[1]);

  // A timer id rides in a socket without any socket call and is never closed.
  CSock timer;
  EXPECT_EQ(0, timer.Attach(-25600));
  EXPECT_EQ(-1, timer.Close());
}

TEST(SockStream, PartialSendsDeliverEveryByteInOrder) {
  Loopback lb;
  lb.open();
  lb.connect();
  std::string data(8 * 1024 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 11));
  size_t sent = 0;
  std::string got;
  bool sawShort = false;
  std::vector<char> buf(1 << 16);
  while (got.size() < data.size()) {
    int n = 0;
    if (sent < data.size()) {
      n = lb.client.Send(data.data() + sent, static_cast<uint32_t>(data.size() - sent));
      ASSERT_GE(n, 0);
      if (static_cast<size_t>(n) < data.size() - sent) sawShort = true;
      sent += n;
    }
    int r = lb.server.Recv(buf.data(), static_cast<int>(buf.size()));
    ASSERT_GE(r, 0);
    got.append(buf.data(), r);
    if (r == 0 && n == 0) {
      pollfd p[2] = {{lb.server.GetHandle(), POLLIN, 0}, {lb.client.GetHandle(), POLLOUT, 0}};
      poll(p, 2, 1000);
    }
  }
  EXPECT_TRUE(sawShort);
  EXPECT_TRUE(got == data);
  EXPECT_EQ(0, lb.client.Send(buf.data(), 0));
  EXPECT_EQ(-1, lb.client.Send(nullptr, 1));
}

TEST(SockStream, WriteVGathersItemsInOrder) {
  Loopback lb;
  lb.open();
  lb.connect();
  char a[] = "abc", b[] = "defg", c[] = "h";
  iovec items[] = {{a, 3}, {b, 4}, {c, 1}};
  EXPECT_EQ(8, lb.client.WriteV(items, 3));
  EXPECT_EQ(-1, lb.client.WriteV(nullptr, 1));
  std::string got;
  char buf[16];
  while (got.size() < 8) {
    ASSERT_TRUE(waitFd(lb.server.GetHandle(), POLLIN));
    int r = lb.server.Recv(buf, sizeof buf);
    ASSERT_GT(r, 0);
    got.append(buf, r);
  }
  EXPECT_EQ("abcdefgh", got);
}

TEST(SockStream, PeerCloseReadsAsResetAndSendsFailWithoutSignal) {
  Loopback lb;
  lb.open();
  lb.connect();
  char buf[16];
  EXPECT_EQ(0, lb.server.Recv(buf, sizeof buf)) << "nothing there yet";
  lb.client.Close();
  ASSERT_TRUE(waitFd(lb.server.GetHandle(), POLLIN));
  errno = 0;
  EXPECT_EQ(-1, lb.server.Recv(buf, sizeof buf));
  EXPECT_EQ(ECONNRESET, errno);
  // Writing into a closed connection must fail, not raise SIGPIPE.
  int r = 0;
  for (int i = 0; i < 100 && r >= 0; ++i) {
    r = lb.server.Send("x", 1);
    if (r >= 0) usleep(1000);
  }
  EXPECT_EQ(-1, r);
}

TEST(SockAcceptor, AcceptIntoAHeldStreamClosesTheNewConnection) {
  Loopback lb;
  lb.open();
  lb.connect();
  CSockStream second;
  ASSERT_EQ(0, second.Connect(CSockAddrIPv4("127.0.0.1", lb.port)));
  ASSERT_TRUE(waitFd(lb.acceptor.GetHandle(), POLLIN));
  int held = lb.server.GetHandle();
  EXPECT_EQ(-1, lb.acceptor.Accept(lb.server, nullptr));
  EXPECT_EQ(held, lb.server.GetHandle());
  // The refused connection was closed, so its client sees the end.
  char buf[4];
  ASSERT_TRUE(waitFd(second.GetHandle(), POLLIN));
  EXPECT_EQ(-1, second.Recv(buf, sizeof buf));
}

// Connections never take the last descriptors below the soft limit: with
// only the reserve left, the connection waits in the backlog and Accept
// fails as when none is left; it is taken once descriptors come free.
TEST(SockAcceptor, ConnectionsLeaveTheReserveToTheProcess) {
  Loopback lb;
  lb.open();
  CSockStream client;
  ASSERT_EQ(0, client.Connect(CSockAddrIPv4("127.0.0.1", lb.port)));
  ASSERT_TRUE(waitFd(lb.acceptor.GetHandle(), POLLIN));

  rlimit original{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &original));
  rlimit lowered = original;
  lowered.rlim_cur = 256;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
  const int reserve = CSockAcceptor::kReservedDescriptors;
  // Every number below the reserve taken; the reserve itself free but for
  // the one number a probe would take.
  std::vector<int> taken;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    taken.push_back(fd);
    if (fd >= 256 - reserve - 1) break;
  }
  CSockStream in;
  errno = 0;
  EXPECT_EQ(-1, lb.acceptor.Accept(in, nullptr));
  EXPECT_EQ(EMFILE, errno);
  EXPECT_FALSE(in.IsValid());
  // One number below the reserve comes free: the waiting connection takes it.
  close(taken.back());
  taken.pop_back();
  EXPECT_EQ(0, lb.acceptor.Accept(in, nullptr));
  EXPECT_LT(in.GetHandle(), 256 - reserve);
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &original);
}

TEST(SockAcceptor, AddressKindChecks) {
  Loopback lb;
  lb.open();
  // An IPv4 remote with an IPv6 local address is refused before any socket exists.
  CSockStream s;
  CSockAddrIPv6 local6("::1", 0);
  EXPECT_EQ(-1, s.Connect(CSockAddrIPv4("127.0.0.1", lb.port), &local6));
  EXPECT_FALSE(s.IsValid());

  // An address object of no known kind is refused before accepting.
  struct Odd : CSockAddr {
    Odd() : CSockAddr(0) {}
    sockaddr* GetAddr(sockaddr*) const override { return nullptr; }
    int GetAddrLen() const override { return 0; }
    bool IsValid() const override { return false; }
  } odd;
  CSockStream c;
  ASSERT_EQ(0, c.Connect(CSockAddrIPv4("127.0.0.1", lb.port)));
  ASSERT_TRUE(waitFd(lb.acceptor.GetHandle(), POLLIN));
  CSockStream in;
  EXPECT_EQ(-1, lb.acceptor.Accept(in, &odd));
  // The connection still waits and a storage address takes the peer.
  CSockAddrStorage peer;
  std::unique_ptr<CSockStream> got(lb.acceptor.Accept(&peer));
  ASSERT_TRUE(got);
  char text[64];
  EXPECT_STREQ("127.0.0.1", peer.GetIpStr(text, sizeof text));
}

TEST(SockAcceptor, PortInUseFailsAtBind) {
  Loopback lb;
  lb.open();
  CSockAcceptor other;
  EXPECT_EQ(-1, other.Open(CSockAddrIPv4("127.0.0.1", lb.port)));
}

TEST(SockStream, ConnectToAClosedPortFailsLater) {
  uint16_t port;
  {
    Loopback lb;
    lb.open();
    port = lb.port;
  }
  CSockStream s;
  int r = s.Connect(CSockAddrIPv4("127.0.0.1", port));
  if (r == 0) {
    ASSERT_TRUE(waitFd(s.GetHandle(), POLLOUT));
    EXPECT_EQ(-2, s.GetConnectStatus());
  } else {
    EXPECT_FALSE(s.IsValid());
  }
}

} // namespace vl_test_SockStreamTest
