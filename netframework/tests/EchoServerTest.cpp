// An echo server on the reactor: a listener handler, one session handler per
// connection writing through a stream sender, many clients at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockStream.h"
#include "netframework/StreamSender.h"
#include "tests/support/TestSupport.h"

namespace vl_test_EchoServerTest {

using namespace Zolva::NetFramework;
using Zolva::TestSupport::waitFor;

namespace {

std::atomic<int> g_sessionsClosed{0};
std::atomic<int> g_callsAfterClose{0};
std::atomic<int> g_closeWhileInside{0};

class EchoSession : public CNetHandler {
 public:
  explicit EchoSession(CSockStream* s) : m_stream(s), m_sender(CStreamSender::Create()) {
    m_sender->Attach(this, m_stream.get());
    m_sender->SetNotifyId(GetID());
    RegisterSock(*m_stream, READ_MASK);
  }

  int handle_input(int fd) override {
    Enter e(this);
    char buf[4096];
    for (;;) {
      int n = m_stream->Recv(buf, sizeof buf);
      if (n == 0) return 0;
      if (n < 0) {
        finish();
        return -1;
      }
      std::string text(buf, n);
      if (text.find("QUIT") != std::string::npos) {
        // Closing from inside a handler: handle_close must wait for us.
        finish();
        return -1;
      }
      if (m_sender->Put(buf, static_cast<uint32_t>(n)) != 0) {
        finish();
        return -1;
      }
    }
  }
  int handle_output(int fd) override {
    Enter e(this);
    m_sender->handle_output(fd);
    return 0;
  }
  int handle_message(int, int msg, int) override {
    Enter e(this);
    if (msg == STREAM_SENDER_MSG_EXCEPTION) finish();
    return 0;
  }
  int handle_close(CNetHandler*) override {
    if (m_inside > 0) ++g_closeWhileInside;
    m_closed = true;
    ++g_sessionsClosed;
    delete this;
    return 0;
  }

 private:
  struct Enter {
    explicit Enter(EchoSession* s) : s(s) {
      if (s->m_closed) ++g_callsAfterClose;
      ++s->m_inside;
    }
    ~Enter() { --s->m_inside; }
    EchoSession* s;
  };
  void finish() {
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_done) return;
    m_done = true;
    m_sender->Detach();
    m_sender->Close();
    UnregisterSock(*m_stream);  // before the descriptor can be reused
    m_stream->Close();
    Close();
  }
  ~EchoSession() override = default;

  std::unique_ptr<CSockStream> m_stream;
  CStreamSender* m_sender;
  std::mutex m_mutex;
  bool m_done = false;
  std::atomic<int> m_inside{0};
  std::atomic<bool> m_closed{false};
};

class EchoServer : public CNetHandler {
 public:
  int Open() {
    if (m_acceptor.Open(CSockAddrIPv4("127.0.0.1", 0)) != 0) return -1;
    CSockAddrIPv4 a;
    m_acceptor.GetLocalAddr(a);
    port = a.GetPort();
    return RegisterSock(m_acceptor, READ_MASK);
  }
  int handle_input(int) override {
    while (CSockStream* s = m_acceptor.Accept(nullptr)) new EchoSession(s);
    return 0;
  }
  int handle_close(CNetHandler*) override {
    closed = true;
    return 0;
  }
  void Shut() {
    UnregisterSock(m_acceptor);
    m_acceptor.Close();
    Close();
  }
  uint16_t port = 0;
  std::atomic<bool> closed{false};

 private:
  CSockAcceptor m_acceptor;
};

int connectTo(uint16_t port) {
  CSockStream s;
  if (s.Connect(CSockAddrIPv4("127.0.0.1", port)) != 0) return -1;
  s.SetBlockOpt(true);
  pollfd p{s.GetHandle(), POLLOUT, 0};
  poll(&p, 1, 20000);
  return s.Detach();
}

bool readExactly(int fd, std::string& out, size_t n) {
  char buf[65536];
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return false;
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) return false;
    out.append(buf, r);
  }
  return true;
}

}  // namespace

TEST(EchoServer, ManyClientsCloseFromInsideAndNoCallAfterClose) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  EchoServer server;
  ASSERT_EQ(0, server.Open());

  const int kClients = 40;
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      int fd = connectTo(server.port);
      if (fd < 0) return;
      std::string sent, got;
      bool ok = true;
      for (int round = 0; round < 20 && ok; ++round) {
        std::string msg = "client" + std::to_string(c) + "-round" + std::to_string(round) + "|";
        msg += std::string(static_cast<size_t>(round * 997 % 20000), static_cast<char>('a' + c % 26));
        ok = ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(msg.size());
        sent += msg;
        ok = ok && readExactly(fd, got, sent.size());
      }
      if (ok && got == sent) ++good;
      if (c % 2 == 0) {
        ::send(fd, "QUIT", 4, MSG_NOSIGNAL);
        char b;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20000);
        ::recv(fd, &b, 1, 0);  // the server closes its end
      }
      ::close(fd);
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(kClients, good.load());
  ASSERT_TRUE(waitFor([&] { return g_sessionsClosed == kClients; }));
  EXPECT_EQ(0, g_callsAfterClose.load());
  EXPECT_EQ(0, g_closeWhileInside.load());
  server.Shut();
  ASSERT_TRUE(waitFor([&] { return server.closed.load(); }));
}

} // namespace vl_test_EchoServerTest
