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

#include "netframework/ConsoleOutput.h"
#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/SockStream.h"
#include "netframework/StreamSender.h"
#include "tests/support/TestSupport.h"

namespace vl_test_StreamSenderTest {

using namespace Zolva::NetFramework;
using Zolva::TestSupport::waitFor;

namespace {

// Owns a connected stream (one end of a socket pair) and its sender.
class Owner : public CNetHandler {
 public:
  Owner() : sender(CStreamSender::Create()) {
    int fds[2];
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    stream.Attach(fds[0]);
    peer = fds[1];
    EXPECT_EQ(0, sender->Attach(this, &stream));
    sender->SetNotifyId(GetID());
  }
  int handle_output(int fd) override {
    ++outputs;
    sender->handle_output(fd);
    return 0;
  }
  int handle_message(int from, int msg, int attach) override {
    std::lock_guard<std::mutex> g(m);
    msgs.push_back({msg, attach});
    return 0;
  }
  int handle_close(CNetHandler*) override {
    closed = true;
    return 0;
  }
  int count(int msg) {
    std::lock_guard<std::mutex> g(m);
    int n = 0;
    for (auto& x : msgs) n += x.first == msg;
    return n;
  }
  int lastAttach(int msg) {
    std::lock_guard<std::mutex> g(m);
    for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
      if (it->first == msg) return it->second;
    return -1;
  }
  void fillSocket() {
    // Make the socket take nothing more, so puts are buffered.
    std::string junk(65536, 'j');
    while (stream.Send(junk.data(), static_cast<uint32_t>(junk.size())) > 0) {
    }
  }
  size_t drainPeer() {
    size_t n = 0;
    char buf[65536];
    ssize_t r;
    while ((r = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) n += static_cast<size_t>(r);
    return n;
  }
  void finish() {
    sender->Detach();
    sender->Close();
    UnregisterSock(stream);
    stream.Close();
    Close();
    EXPECT_TRUE(waitFor([&] { return closed.load(); }));
    ::close(peer);
  }

  CSockStream stream;
  int peer = -1;
  CStreamSender* sender;
  std::atomic<int> outputs{0};
  std::atomic<bool> closed{false};
  std::mutex m;
  std::vector<std::pair<int, int>> msgs;
};

}  // namespace

TEST(StreamSender, DirectPutBuffersNothing) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  Owner o;
  EXPECT_EQ(0, o.sender->Put("0123456789", 10));
  EXPECT_EQ(0, o.sender->DataLen());
  EXPECT_EQ(10u, o.drainPeer());
  std::string big(CStreamSender::BUF_SIZE + 1, 'x');
  EXPECT_EQ(-1, o.sender->Put(big.data(), static_cast<uint32_t>(big.size()))) << "too large for any buffer";
  EXPECT_EQ(-1, o.sender->Put(nullptr, 1));
  o.finish();
}

TEST(StreamSender, CapacityIsExactAndWaitersHearOnce) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  Owner o;
  o.fillSocket();
  std::string a(250000, 'a');
  ASSERT_EQ(0, o.sender->Put(a.data(), 250000));
  EXPECT_EQ(250000, o.sender->DataLen());
  std::string b(20000, 'b');
  EXPECT_EQ(-1, o.sender->Put(b.data(), 20000));
  EXPECT_EQ(250000, o.sender->DataLen()) << "a refused put takes nothing";

  int waiter = o.GetID();
  o.sender->WaitSpace(waiter, 20000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, o.count(STREAM_SENDER_MSG_SPACE)) << "not free yet";
  EXPECT_EQ(0, o.sender->Put(b.data(), 12144));
  EXPECT_EQ(CStreamSender::BUF_SIZE, o.sender->DataLen());

  // Reading on the peer frees space; the waiter hears once, with the free bytes.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      o.drainPeer();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(waitFor([&] { return o.count(STREAM_SENDER_MSG_SPACE) == 1; }));
  EXPECT_GE(o.lastAttach(STREAM_SENDER_MSG_SPACE), 20000);
  ASSERT_TRUE(waitFor([&] { return o.sender->DataLen() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1, o.count(STREAM_SENDER_MSG_SPACE));
  // Space that is already free is reported at once.
  o.sender->WaitSpace(waiter, 100);
  ASSERT_TRUE(waitFor([&] { return o.count(STREAM_SENDER_MSG_SPACE) == 2; }));
  EXPECT_EQ(CStreamSender::BUF_SIZE, o.lastAttach(STREAM_SENDER_MSG_SPACE));
  o.sender->WaitDrain(waiter);
  ASSERT_TRUE(waitFor([&] { return o.count(STREAM_SENDER_MSG_DRAINED) == 1; }));
  stop = true;
  reader.join();
  EXPECT_LE(o.sender->BlockCount(), CStreamSender::kBlockCount + 1);
  o.finish();
}

TEST(StreamSender, SlowReaderGetsEveryByteInOrder) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  Owner o;
  int small = 4096;
  setsockopt(o.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  setsockopt(o.stream.GetHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  const size_t total = 3 * 1024 * 1024;
  std::string data(total, '\0');
  for (size_t i = 0; i < total; ++i) data[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  std::string got;
  std::thread reader([&] {
    char buf[1500];
    while (got.size() < total) {
      pollfd p{o.peer, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1) break;
      ssize_t r = ::recv(o.peer, buf, sizeof buf, 0);
      if (r <= 0) break;
      got.append(buf, static_cast<size_t>(r));
    }
  });
  size_t off = 0;
  int refusals = 0;
  while (off < total) {
    uint32_t len = static_cast<uint32_t>(std::min<size_t>(10007, total - off));
    if (o.sender->Put(data.data() + off, len) == 0) {
      off += len;
      continue;
    }
    ++refusals;
    int before = o.count(STREAM_SENDER_MSG_SPACE);
    o.sender->WaitSpace(o.GetID(), static_cast<int32_t>(len));
    ASSERT_TRUE(waitFor([&] { return o.count(STREAM_SENDER_MSG_SPACE) > before; }));
  }
  reader.join();
  EXPECT_GT(refusals, 0) << "the slow reader must have filled the buffer";
  ASSERT_EQ(total, got.size());
  EXPECT_TRUE(got == data);
  EXPECT_EQ(0, o.count(STREAM_SENDER_MSG_EXCEPTION));
  o.finish();
}

TEST(StreamSender, StreamFailureIsReportedAndEndsWriting) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  Owner o;
  o.fillSocket();
  std::string a(1000, 'a');
  ASSERT_EQ(0, o.sender->Put(a.data(), 1000));
  ::shutdown(o.peer, SHUT_RDWR);
  ::close(o.peer);
  o.peer = ::dup(2);  // keep finish() closing something harmless
  ASSERT_TRUE(waitFor([&] { return o.count(STREAM_SENDER_MSG_EXCEPTION) == 1; }));
  EXPECT_EQ(-1, o.sender->Put(a.data(), 10)) << "a failed stream takes nothing more";
  o.finish();
}

TEST(ThrottledStream, BudgetPerWindow) {
  CThrottledStream t(1000, nullptr);
  std::string s(600, 's');
  EXPECT_EQ(600, t.Send(s.data(), 600));
  EXPECT_EQ(400, t.Send(s.data(), 600));
  EXPECT_EQ(0, t.Send(s.data(), 600));
  iovec items[] = {{s.data(), 10}};
  EXPECT_EQ(0, t.WriteV(items, 1));
  EXPECT_EQ(-1, t.WriteV(nullptr, 1));
  EXPECT_EQ(-1, t.GetHandle());
}

namespace {
struct Capture : CR3ConsoleSession {
  std::vector<std::string> chunks;
  int Send(const char* b, uint32_t n) override {
    chunks.emplace_back(b, n);
    return 0;
  }
};
}  // namespace

TEST(ConsoleOutput, DroppedWithoutDaemonAndLineEndsBecomeCrLf) {
  CR3Daemon::SetCurrent(nullptr);
  ConsolePrintf("nothing %d\n", 1);
  Capture cap;
  CR3Daemon d;
  d.SetSession(&cap);
  CR3Daemon::SetCurrent(&d);
  ConsolePrintf("a\nb");
  ASSERT_EQ(1u, cap.chunks.size());
  EXPECT_EQ("a\r\nb", cap.chunks[0]);
  std::string longText(5000, 'x');
  ConsolePrintf("%s", longText.c_str());
  EXPECT_EQ(1u, cap.chunks.size()) << "a text longer than the format buffer is dropped";
  EXPECT_EQ(0, d.Output(longText.c_str()));
  ASSERT_EQ(3u, cap.chunks.size());
  EXPECT_EQ(4096u, cap.chunks[1].size());
  EXPECT_EQ(904u, cap.chunks[2].size());
  CR3Daemon::SetCurrent(nullptr);
}

} // namespace vl_test_StreamSenderTest
