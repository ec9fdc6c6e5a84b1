// TLS acceptor and stream checked against clients nobody here wrote:
// openssl s_client and Python's ssl module.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslStream.h"
#include "netframework/tests/NetTestUtil.h"
#include "tests/support/TestSupport.h"

namespace vl_test_SslTest {

using namespace Zolva::NetFramework;

using NetTest::waitFd;
using Zolva::TestSupport::CTempDir;
using Zolva::TestSupport::makeTestCertificate;
using Zolva::TestSupport::runCommand;

class SslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(makeTestCertificate(dir));
    ASSERT_EQ(0, listener.Open(CSockAddrIPv4("127.0.0.1", 0)));
    CSockAddrIPv4 bound;
    ASSERT_EQ(0, listener.GetLocalAddr(bound));
    port = bound.GetPort();
  }

  CSockStream* acceptTcp() {
    if (!waitFd(listener.GetHandle(), POLLIN)) return nullptr;
    return listener.Accept(nullptr);
  }

  // Starts a Python TLS client that sends `send`, then reads until the server
  // closes and prints what it got, or prints "ERR <reason>".
  std::future<std::string> python(const std::string& send, const std::string& extra = "") {
    std::string script =
        "import socket,ssl,sys\n"
        "ctx=ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)\n"
        "ctx.check_hostname=False\n"
        "ctx.verify_mode=ssl.CERT_NONE\n" + extra +
        "try:\n"
        "  s=ctx.wrap_socket(socket.create_connection(('127.0.0.1'," + std::to_string(port) + "),timeout=20))\n"
        "  s.sendall(" + send + ")\n"
        "  out=b''\n"
        "  while True:\n"
        "    d=s.recv(65536)\n"
        "    if not d: break\n"
        "    out+=d\n"
        "  sys.stdout.write('OK '+s.version()+' '+str(len(out))+' '+out[:64].decode('latin-1'))\n"
        "except Exception as e:\n"
        "  sys.stdout.write('ERR '+type(e).__name__)\n";
    std::string path = dir + "/client" + std::to_string(clients++) + ".py";
    std::ofstream(path) << script;
    return std::async(std::launch::async, [path] { return runCommand("python3 " + path + " 2>&1"); });
  }

  // Reads until `want` bytes came or the peer failed; polls the socket when
  // nothing decrypted is waiting.
  std::string readTls(CSslStream& tls, size_t want, int chunk = 65536) {
    std::string got;
    std::string buf(chunk, '\0');
    while (got.size() < want) {
      int n = tls.Recv(&buf[0], chunk);
      if (n < 0) break;
      if (n == 0 && !waitFd(tls.GetHandle(), POLLIN)) break;
      got.append(buf.data(), n);
    }
    return got;
  }

  void sendAll(CSslStream& tls, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      int n = tls.Send(data.data() + off, static_cast<int>(data.size() - off));
      ASSERT_GE(n, 0);
      if (n == 0) {
      ASSERT_TRUE(waitFd(tls.GetHandle(), POLLOUT | POLLIN));
    }
      off += n;
    }
  }

  // The SHA-256 fingerprint line of the certificate in the directory.
  std::string fileFingerprint() {
    return runCommand("openssl x509 -in '" + dir + "/cacert.pem' -noout -fingerprint -sha256 2>&1");
  }

  // The same line for the certificate that openssl s_client is served.
  std::future<std::string> servedFingerprint() {
    std::string cmd = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                      " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256 2>&1";
    return std::async(std::launch::async, [cmd] { return runCommand(cmd); });
  }

  CTempDir tmp{"vl_ssl_"};
  const std::string dir = tmp.path();
  CSockAcceptor listener;
  uint16_t port = 0;
  int clients = 0;
};

TEST_F(SslTest, EchoWithOpensslClient) {
  CSslAcceptor acc;
  ASSERT_EQ(0, acc.SetPemPath(dir.c_str()));
  ASSERT_EQ(0, acc.SetOption(Module_X509, 0, nullptr));
  ASSERT_EQ(0, acc.SetOption(Module_Session, 1, nullptr));
  auto client = std::async(std::launch::async, [this] {
    return runCommand("printf 'ping-over-tls' | openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
               " -quiet 2>/dev/null");
  });
  CSslStream tls;
  ASSERT_EQ(0, acc.Accept(&tls, acceptTcp()));
  EXPECT_EQ(CSock::SOCK_KIND_SSL, tls.GetType());
  std::string got = readTls(tls, 13);
  ASSERT_EQ("ping-over-tls", got);
  sendAll(tls, "echo:" + got);
  SSL_CTX* ctx = acc.GetContext();
  // Closing the stream sends close-notify, which ends s_client.
  tls.Close();
  EXPECT_EQ("echo:ping-over-tls", client.get());
  EXPECT_NE(nullptr, ctx);
}

TEST_F(SslTest, PythonEchoLargeAndPartialReads) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  auto client = python("b'A'*100 + b'B'*300000");
  CSslStream tls;
  ASSERT_EQ(0, acc.Accept(&tls, acceptTcp()));
  // Only what is decrypted and waiting is handed out, never more than asked.
  std::string first = readTls(tls, 10, 10);
  ASSERT_EQ(std::string(10, 'A'), first);
  std::string rest = readTls(tls, 300090);
  ASSERT_EQ(300090u, rest.size());
  EXPECT_EQ(std::string(90, 'A') + std::string(300000, 'B'), rest);
  std::string reply(500000, 'r');
  char z = 0;
  EXPECT_EQ(0, tls.Send(&z, 0));
  iovec items[] = {{reply.data(), 200000}, {reply.data() + 200000, 300000}};
  size_t off = 0;
  while (off < reply.size()) {
    int n = off == 0 ? tls.WriteV(items, 2) : tls.Send(reply.data() + off, static_cast<int>(reply.size() - off));
    ASSERT_GE(n, 0);
    if (n == 0) {
      ASSERT_TRUE(waitFd(tls.GetHandle(), POLLOUT | POLLIN));
    }
    off += n;
  }
  tls.Close();
  std::string out = client.get();
  EXPECT_EQ(0u, out.find("OK TLSv1.3 500000 rrrr")) << out;
}

TEST_F(SslTest, RefusedProtocols) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  int off = 4 | 8;
  acc.SetOption(Module_Protocol, off, nullptr);
  struct {
    const char* flag;
    bool ok;
  } cases[] = {{"-tls1", false}, {"-tls1_1", false}, {"-tls1_2", true}, {"-tls1_3", true}};
  for (auto c : cases) {
    auto client = std::async(std::launch::async, [this, c] {
      return runCommand(std::string("printf x | openssl s_client -connect 127.0.0.1:") + std::to_string(port) + " " +
                 c.flag + " -cipher DEFAULT@SECLEVEL=0 -quiet 2>&1 >/dev/null");
    });
    CSslStream tls;
    int r = acc.Accept(&tls, acceptTcp());
    EXPECT_EQ(c.ok ? 0 : -1, r) << c.flag;
    if (r == 0) {
      EXPECT_EQ("x", readTls(tls, 1)) << c.flag;
    }
    tls.Close();
    client.get();
  }
}

TEST_F(SslTest, FailedHandshakeDropsTheContextSoARenewedCertificateIsServed) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  const std::string first = fileFingerprint();
  auto c1 = servedFingerprint();
  CSslStream t1;
  ASSERT_EQ(0, acc.Accept(&t1, acceptTcp()));
  t1.Close();
  EXPECT_EQ(first, c1.get());

  // The certificate is renewed on disk while the context built from the old
  // one is still in use.
  ASSERT_TRUE(makeTestCertificate(dir));
  const std::string second = fileFingerprint();
  ASSERT_NE(first, second);

  auto plain = std::async(std::launch::async, [this] {
    return runCommand("python3 -c \"import socket;s=socket.create_connection(('127.0.0.1'," + std::to_string(port) +
               "));s.sendall(b'GET / HTTP/1.0\\r\\n\\r\\n');print(s.recv(100))\" 2>&1");
  });
  CSslStream t2;
  EXPECT_EQ(-1, acc.Accept(&t2, acceptTcp()));
  EXPECT_FALSE(t2.IsValid());
  plain.get();
  EXPECT_EQ(nullptr, acc.GetContext()) << "a failed handshake frees the context";

  auto c3 = servedFingerprint();
  CSslStream t3;
  ASSERT_EQ(0, acc.Accept(&t3, acceptTcp()));
  t3.Close();
  EXPECT_EQ(second, c3.get()) << "the next accept reads the certificate files again";
}

TEST_F(SslTest, HandingOverTheHeldBundleAgainKeepsIt) {
  auto* bundle = new CSslCertBundle;
  FILE* f = fopen((dir + "/cacert.pem").c_str(), "r");
  ASSERT_NE(nullptr, f);
  bundle->SetCertificate(PEM_read_X509(f, nullptr, nullptr, nullptr));
  fclose(f);
  f = fopen((dir + "/privkey.pem").c_str(), "r");
  ASSERT_NE(nullptr, f);
  bundle->SetKey(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  fclose(f);
  ASSERT_NE(nullptr, bundle->Certificate());
  ASSERT_NE(nullptr, bundle->Key());

  CSslAcceptor acc;
  ASSERT_EQ(0, acc.SetOption(Module_X509, 2, bundle));
  ASSERT_EQ(0, acc.SetOption(Module_X509, 2, bundle));
  auto client = servedFingerprint();
  CSslStream tls;
  ASSERT_EQ(0, acc.Accept(&tls, acceptTcp()));
  tls.Close();
  EXPECT_EQ(fileFingerprint(), client.get());
}

TEST_F(SslTest, SilentClientHitsTheDefaultTimeout) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  CSockStream silent;
  ASSERT_EQ(0, silent.Connect(CSockAddrIPv4("127.0.0.1", port)));
  CSslStream tls;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, acc.Accept(&tls, acceptTcp()));
  // Only a lower bound: the limit must not come early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(SslTest, ConfiguredTimeoutApplies) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  int32_t ms = 200;
  acc.SetOption(Module_Timeout, 1, &ms);
  CSockStream silent;
  ASSERT_EQ(0, silent.Connect(CSockAddrIPv4("127.0.0.1", port)));
  CSslStream tls;
  EXPECT_EQ(-1, acc.Accept(&tls, acceptTcp()));
}

// Handshakes driven step by step on one thread: a silent client waits
// without holding up a real one; giving a handshake up counts as a failed
// one only when the caller says so.
TEST_F(SslTest, StepwiseHandshakesInterleaveOnOneThread) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  CSockStream silent;
  ASSERT_EQ(0, silent.Connect(CSockAddrIPv4("127.0.0.1", port)));
  std::unique_ptr<CSockStream> quiet(acceptTcp());
  ASSERT_TRUE(quiet);
  // A step never waits, whatever mode the descriptor was in.
  quiet->SetBlockOpt(true);
  SSL* waiting = acc.BeginAccept(quiet->GetHandle());
  ASSERT_NE(nullptr, waiting);
  EXPECT_EQ(CSslAcceptor::StepWantRead, acc.StepAccept(waiting));

  auto client = python("b'step'");
  CSockStream* tcp = acceptTcp();
  ASSERT_NE(nullptr, tcp);
  SSL* ssl = acc.BeginAccept(tcp->GetHandle());
  ASSERT_NE(nullptr, ssl);
  CSslAcceptor::StepResult r;
  while ((r = acc.StepAccept(ssl)) == CSslAcceptor::StepWantRead || r == CSslAcceptor::StepWantWrite) {
    ASSERT_TRUE(waitFd(tcp->GetHandle(), r == CSslAcceptor::StepWantRead ? POLLIN : POLLOUT));
    EXPECT_EQ(CSslAcceptor::StepWantRead, acc.StepAccept(waiting));
  }
  ASSERT_EQ(CSslAcceptor::StepDone, r);
  CSslStream tls;
  CSslAcceptor::CompleteAccept(&tls, ssl, tcp);
  EXPECT_EQ("step", readTls(tls, 4));
  tls.Close();
  EXPECT_EQ(0u, client.get().find("OK")) << "the client ends cleanly";

  SSL_CTX* ctx = acc.GetContext();
  ASSERT_NE(nullptr, ctx);
  acc.AbandonAccept(waiting, false);
  EXPECT_EQ(ctx, acc.GetContext());
  SSL* timedOut = acc.BeginAccept(quiet->GetHandle());
  ASSERT_NE(nullptr, timedOut);
  acc.AbandonAccept(timedOut, true);
  EXPECT_EQ(nullptr, acc.GetContext()) << "the next handshake builds the context again";
}

TEST_F(SslTest, CertificateFilesAreNeeded) {
  CSslAcceptor none;
  CSslStream tls;
  CSockStream* tcp = new CSockStream();
  EXPECT_EQ(-1, none.Accept(&tls, tcp));  // tcp deleted; ASan would report a leak or double free
  EXPECT_EQ(-1, none.Accept(&tls, nullptr));

  std::string empty = dir + "/empty";
  mkdir(empty.c_str(), 0700);
  CSslAcceptor acc;
  acc.SetPemPath(empty.c_str());
  CSockStream c1;
  ASSERT_EQ(0, c1.Connect(CSockAddrIPv4("127.0.0.1", port)));
  EXPECT_EQ(-1, acc.Accept(&tls, acceptTcp()));
  EXPECT_EQ(nullptr, acc.GetContext());

  // Once the files are there the next Accept builds the context.
  ASSERT_EQ(0, system(("cp " + dir + "/cacert.pem " + dir + "/privkey.pem " + empty).c_str()));
  auto client = python("b'z'");
  EXPECT_EQ(0, acc.Accept(&tls, acceptTcp()));
  tls.Close();
  client.get();
}

TEST_F(SslTest, EncryptedKeyNeedsTheRightPassword) {
  std::string enc = dir + "/enc";
  mkdir(enc.c_str(), 0700);
  ASSERT_EQ(0, system(("openssl ec -in " + dir + "/privkey.pem -aes256 -passout pass:s3cret -out " + enc +
                       "/privkey.pem 2>/dev/null && cp " + dir + "/cacert.pem " + enc).c_str()));
  {
    CSslAcceptor wrong;
    wrong.SetPemPath(enc.c_str());
    wrong.SetOption(Privkey_Key, 0, "nope");
    CSockStream c;
    ASSERT_EQ(0, c.Connect(CSockAddrIPv4("127.0.0.1", port)));
    CSslStream tls;
    EXPECT_EQ(-1, wrong.Accept(&tls, acceptTcp()));
    EXPECT_EQ(nullptr, wrong.GetContext());
  }
  CSslAcceptor right;
  right.SetPemPath(enc.c_str());
  const char pw[] = "s3cret-and-more";
  right.SetOption(Privkey_Key, 0, pw, 6);
  auto client = python("b'k'");
  CSslStream tls;
  EXPECT_EQ(0, right.Accept(&tls, acceptTcp()));
  tls.Close();
  EXPECT_EQ(0u, client.get().find("OK"));
}

TEST_F(SslTest, PeerCloseAndOptionsEdges) {
  CSslAcceptor acc;
  acc.SetPemPath(dir.c_str());
  EXPECT_EQ(0, acc.SetOption(9, 7, nullptr));
  acc.SetOption(Module_Cipher, 1, "ECDHE+AESGCM");
  auto client = python("b'bye'");
  CSslStream tls;
  ASSERT_EQ(0, acc.Accept(&tls, acceptTcp()));
  EXPECT_EQ("bye", readTls(tls, 3));
  tls.Close();
  client.get();

  // A client that closes after its message: the next read reports the end.
  auto c2 = std::async(std::launch::async, [this] {
    return runCommand("printf q | openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " 2>&1 >/dev/null");
  });
  CSslStream t2;
  ASSERT_EQ(0, acc.Accept(&t2, acceptTcp()));
  std::string got = readTls(t2, 1);
  EXPECT_EQ("q", got);
  int r = 0;
  char buf[8];
  for (int i = 0; i < 1000 && r >= 0; ++i) {
    r = t2.Recv(buf, sizeof buf);
    if (r == 0) waitFd(t2.GetHandle(), POLLIN, 1000);
  }
  EXPECT_EQ(-1, r);
  c2.get();
}

} // namespace vl_test_SslTest
