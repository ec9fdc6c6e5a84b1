// The stream sender writing through a TLS stream to a reader that nobody here
// wrote (Python's ssl), with partial writes and retries from moved buffers.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslStream.h"
#include "netframework/StreamSender.h"
#include "tests/support/TestSupport.h"

namespace vl_test_SslSenderTest {

using namespace Zolva::NetFramework;
using Zolva::TestSupport::CTempDir;
using Zolva::TestSupport::makeTestCertificate;
using Zolva::TestSupport::runCommand;
using Zolva::TestSupport::waitFor;

namespace {

struct TlsOwner : CNetHandler {
  CSslStream* tls = nullptr;
  CStreamSender* sender = CStreamSender::Create();
  std::atomic<int> space{0}, failures{0};
  std::atomic<bool> closed{false};
  int handle_output(int fd) override {
    sender->handle_output(fd);
    return 0;
  }
  int handle_message(int, int msg, int) override {
    if (msg == STREAM_SENDER_MSG_SPACE) ++space;
    if (msg == STREAM_SENDER_MSG_EXCEPTION) ++failures;
    return 0;
  }
  int handle_close(CNetHandler*) override {
    closed = true;
    return 0;
  }
};

}  // namespace

TEST(SslSender, BufferedTlsWritesArriveWholeAndInOrder) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  CTempDir tmp("vl_sslsend_");
  const std::string dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(makeTestCertificate(dir));
  CSockAcceptor listener;
  ASSERT_EQ(0, listener.Open(CSockAddrIPv4("127.0.0.1", 0)));
  CSockAddrIPv4 bound;
  listener.GetLocalAddr(bound);

  const size_t total = 4 * 1024 * 1024;
  std::string script =
      "import socket,ssl,sys,hashlib,time\n"
      "ctx=ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)\n"
      "ctx.check_hostname=False\n"
      "ctx.verify_mode=ssl.CERT_NONE\n"
      "raw=socket.create_connection(('127.0.0.1'," + std::to_string(bound.GetPort()) + "),timeout=60)\n"
      "s=ctx.wrap_socket(raw)\n"
      "h=hashlib.sha256();n=0\n"
      "while n<" + std::to_string(total) + ":\n"
      "  d=s.recv(3000)\n"
      "  if not d: break\n"
      "  h.update(d);n+=len(d)\n"
      "  if n<1000000: time.sleep(0.0005)\n"
      "print(n,h.hexdigest())\n";
  std::ofstream(dir + "/reader.py") << script;
  auto reader = std::async(std::launch::async, [&] { return runCommand("python3 " + dir + "/reader.py 2>&1"); });

  pollfd p{listener.GetHandle(), POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 20000));
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  auto* tls = new CSslStream;
  ASSERT_EQ(0, acc.Accept(tls, listener.Accept(nullptr)));

  TlsOwner owner;
  owner.tls = tls;
  ASSERT_EQ(0, owner.sender->Attach(&owner, tls));
  owner.sender->SetNotifyId(owner.GetID());

  std::string data(total, '\0');
  for (size_t i = 0; i < total; ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 9));
  size_t off = 0;
  int refusals = 0;
  while (off < total) {
    uint32_t len = static_cast<uint32_t>(std::min<size_t>(20011, total - off));
    if (owner.sender->Put(data.data() + off, len) == 0) {
      off += len;
      continue;
    }
    ASSERT_EQ(0, owner.failures.load());
    ++refusals;
    int before = owner.space;
    owner.sender->WaitSpace(owner.GetID(), static_cast<int32_t>(len));
    ASSERT_TRUE(waitFor([&] { return owner.space > before || owner.failures > 0; }, std::chrono::seconds(60)));
  }
  std::string out = reader.get();

  // Python's digest of what arrived against OpenSSL's digest of what was put.
  std::ofstream(dir + "/sent.bin", std::ios::binary) << data;
  std::string want = runCommand("openssl dgst -sha256 -r " + dir + "/sent.bin");
  EXPECT_EQ(std::to_string(total) + " " + want.substr(0, 64) + "\n", out);
  EXPECT_EQ(0, owner.failures.load());
  EXPECT_GT(refusals, 0) << "the reader must have been slower than the writer";

  owner.sender->Detach();
  owner.sender->Close();
  owner.UnregisterSock(*tls);
  owner.Close();
  ASSERT_TRUE(waitFor([&] { return owner.closed.load(); }));
  delete tls;
  system(("rm -rf " + dir).c_str());
}

} // namespace vl_test_SslSenderTest
