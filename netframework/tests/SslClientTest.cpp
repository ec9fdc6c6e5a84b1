// Client side of the TLS stream against openssl s_server, and the session
// cache it resumes from.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslSessionCache.h"
#include "netframework/SslStream.h"
#include "netframework/tests/NetTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace Zolva::NetFramework;

using NetTest::waitFd;

namespace {

// openssl s_server on an ephemeral loopback port, reversing each line it
// gets; stopped by the destructor.
class SServer {
 public:
  explicit SServer(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-rev"};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(out[0]);
      std::vector<char*> p;
      for (auto& a : argv) p.push_back(a.data());
      p.push_back(nullptr);
      execvp("openssl", p.data());
      _exit(127);
    }
    close(out[1]);
    m_out = fdopen(out[0], "r");
    char line[256];
    while (m_out && fgets(line, sizeof line, m_out)) {
      const char* colon = strrchr(line, ':');
      if (strncmp(line, "ACCEPT", 6) == 0 && colon) {
        port = static_cast<uint16_t>(atoi(colon + 1));
        break;
      }
    }
  }
  ~SServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out) fclose(m_out);
  }
  uint16_t port = 0;

 private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
};

X509* readCert(const std::string& path) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return nullptr;
  X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  return c;
}

// The session carries a client-side cache entry as a real session would.
SSL_SESSION* resumableSession(const char* id, long lifetime) {
  SSL_SESSION* s = SSL_SESSION_new();
  SSL_SESSION_set1_id(s, reinterpret_cast<const unsigned char*>(id), strlen(id));
  SSL_SESSION_set_time(s, time(nullptr));
  SSL_SESSION_set_timeout(s, lifetime);
  return s;
}

class SslClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(0, mkdir((dir + "/client").c_str(), 0700));
    const std::string req = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -days 2 ";
    ASSERT_EQ(0, system((req + "-nodes -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " + dir +
                         "/server.key -out " + dir + "/server.pem >/dev/null 2>&1")
                            .c_str()));
    // The client's key is kept under a password.
    ASSERT_EQ(0, system((req + "-passout pass:s3cret -subj /CN=vellicor-client -keyout " + dir +
                         "/client/privkey.pem -out " + dir + "/client/cacert.pem >/dev/null 2>&1")
                            .c_str()));
  }

  std::vector<std::string> serverArgs(int accepts) const {
    return {"-cert", dir + "/server.pem", "-key", dir + "/server.key", "-naccept", std::to_string(accepts)};
  }

  CSockStream* connectTcp(uint16_t port) {
    auto* tcp = new CSockStream;
    if (tcp->Connect(CSockAddrIPv4("127.0.0.1", port)) != 0 || !waitFd(tcp->GetHandle(), POLLOUT) ||
        tcp->GetConnectStatus() != 0) {
      delete tcp;
      return nullptr;
    }
    return tcp;
  }

  // Trusts the server's self-signed certificate only.
  void trustServer(CSslStream& tls) {
    auto* bundle = new CSslCertBundle;
    bundle->AddCaCert(readCert(dir + "/server.pem"));
    ASSERT_EQ(0, tls.SetOption(Module_X509, 1, bundle));
  }

  // One line through the reversing server; "" when the link failed.
  std::string roundTrip(CSslStream& tls, const std::string& line) {
    size_t off = 0;
    while (off < line.size()) {
      int n = tls.Send(line.data() + off, static_cast<int>(line.size() - off));
      if (n < 0) return "";
      if (n == 0 && !waitFd(tls.GetHandle(), POLLOUT | POLLIN)) return "";
      off += n;
    }
    std::string got;
    char buf[256];
    while (got.find('\n') == std::string::npos) {
      int n = tls.Recv(buf, sizeof buf);
      if (n < 0) return "";
      if (n == 0 && !waitFd(tls.GetHandle(), POLLIN)) return "";
      got.append(buf, n);
    }
    return got;
  }

  Zolva::TestSupport::CTempDir tmp{"vl_sslc_"};
  const std::string dir = tmp.path();
};

}  // namespace

TEST_F(SslClient, ConnectsToOpensslServerAndResumesItsSession) {
  CSslSessionCache* cache = CSslSessionCache::Instance(CSslSessionCache::kClientCache);
  cache->Clear();
  SServer server(serverArgs(2));
  ASSERT_NE(0, server.port);

  for (int round = 0; round < 2; ++round) {
    CSslStream tls;
    trustServer(tls);
    ASSERT_EQ(0, tls.SetOption(Module_Session, 1, nullptr));
    ASSERT_EQ(0, tls.Connect(connectTcp(server.port), "localhost")) << round;
    EXPECT_EQ(CSock::SOCK_KIND_SSL, tls.GetType());
    EXPECT_EQ(round == 1, tls.SessionReused()) << round;
    // Reading the answer also takes in the server's session ticket.
    EXPECT_EQ("olleh\n", roundTrip(tls, "hello\n")) << round;
    EXPECT_EQ(1u, cache->Size());
  }
  cache->Clear();
}

TEST_F(SslClient, RefusesServersItCannotVerify) {
  struct Case {
    bool trust;
    const char* name;
  } cases[] = {
      {false, "localhost"},  // a self-signed certificate outside the system's store
      {true, "example.com"}, // trusted, but issued to another name
      {true, "127.0.0.1"},   // the certificate names no address
  };
  SServer server(serverArgs(3));
  ASSERT_NE(0, server.port);
  for (const Case& c : cases) {
    CSslStream tls;
    if (c.trust) trustServer(tls);
    CSockStream* tcp = connectTcp(server.port);
    ASSERT_NE(nullptr, tcp);
    EXPECT_EQ(-1, tls.Connect(tcp, c.name)) << c.name;
    EXPECT_FALSE(tls.IsValid()) << c.name;
    EXPECT_EQ(nullptr, tls.GetSsl()) << c.name;
  }
}

TEST_F(SslClient, PresentsItsCertificateToServersThatAsk) {
  std::vector<std::string> args = serverArgs(3);
  args.insert(args.end(), {"-Verify", "1", "-CAfile", dir + "/client/cacert.pem"});
  SServer server(args);
  ASSERT_NE(0, server.port);
  {
    CSslStream tls;
    trustServer(tls);
    ASSERT_EQ(0, tls.SetPemPath((dir + "/client").c_str()));
    ASSERT_EQ(0, tls.SetOption(Privkey_Key, 0, "s3cret"));
    ASSERT_EQ(0, tls.Connect(connectTcp(server.port), "localhost"));
    EXPECT_EQ("dlrow\n", roundTrip(tls, "world\n"));
  }
  {
    // Without a certificate TLS 1.3 completes the client's handshake; the
    // server's refusal ends the link at the first read.
    CSslStream tls;
    trustServer(tls);
    int r = tls.Connect(connectTcp(server.port), "localhost");
    if (r == 0) {
      EXPECT_EQ("", roundTrip(tls, "world\n"));
    }
  }
  {
    // A wrong key password refuses before anything is sent.
    CSslStream tls;
    trustServer(tls);
    tls.SetPemPath((dir + "/client").c_str());
    tls.SetOption(Privkey_Key, 0, "wrong");
    CSockStream* tcp = connectTcp(server.port);
    ASSERT_NE(nullptr, tcp);
    EXPECT_EQ(-1, tls.Connect(tcp, "localhost"));
  }
}

TEST_F(SslClient, SilentServerHitsTheTimeout) {
  CSockAcceptor listener;
  ASSERT_EQ(0, listener.Open(CSockAddrIPv4("127.0.0.1", 0)));
  CSockAddrIPv4 bound;
  ASSERT_EQ(0, listener.GetLocalAddr(bound));
  CSslStream tls;
  trustServer(tls);
  int32_t ms = 300;
  ASSERT_EQ(0, tls.SetOption(Module_Timeout, 1, &ms));
  // The connection completes in the listener's backlog; nobody answers.
  EXPECT_EQ(-1, tls.Connect(connectTcp(bound.GetPort()), "localhost"));
  EXPECT_FALSE(tls.IsValid());
  EXPECT_EQ(-1, tls.Connect(nullptr, "localhost"));
}

TEST(SslSessionCache, KeepsReplacesExpiresAndClears) {
  EXPECT_EQ(nullptr, CSslSessionCache::Instance(-1));
  EXPECT_EQ(nullptr, CSslSessionCache::Instance(CSslSessionCache::kInstanceCount));
  for (int i = 0; i < CSslSessionCache::kInstanceCount; ++i) {
    ASSERT_NE(nullptr, CSslSessionCache::Instance(i));
    EXPECT_EQ(CSslSessionCache::Instance(i), CSslSessionCache::Instance(i));
    if (i > 0) {
      EXPECT_NE(CSslSessionCache::Instance(i - 1), CSslSessionCache::Instance(i));
    }
  }

  CSslSessionCache cache;
  EXPECT_TRUE(cache.Enabled());
  SSL_SESSION* empty = SSL_SESSION_new();
  EXPECT_EQ(-1, cache.Add("peer", empty));  // nothing to resume with
  EXPECT_EQ(-1, cache.Add("", nullptr));
  SSL_SESSION_free(empty);

  SSL_SESSION* a = resumableSession("first", 300);
  SSL_SESSION* b = resumableSession("second", 300);
  ASSERT_EQ(0, cache.Add("peer", a));
  SSL_SESSION_free(a);  // the cache keeps its own reference
  SSL_SESSION* got = cache.Get("peer");
  ASSERT_EQ(a, got);
  SSL_SESSION_free(got);
  ASSERT_EQ(0, cache.Add("peer", b));
  got = cache.Get("peer");
  EXPECT_EQ(b, got);
  SSL_SESSION_free(got);
  EXPECT_EQ(1u, cache.Size());
  EXPECT_EQ(nullptr, cache.Get("other"));
  EXPECT_TRUE(cache.Remove("peer"));
  EXPECT_FALSE(cache.Remove("peer"));
  EXPECT_EQ(0, cache.Add("peer", b));
  SSL_SESSION_free(b);

  SSL_SESSION* old = resumableSession("old", 10);
  SSL_SESSION_set_time(old, time(nullptr) - 60);
  ASSERT_EQ(0, cache.Add("stale", old));
  SSL_SESSION_free(old);
  EXPECT_EQ(nullptr, cache.Get("stale"));  // expired: dropped
  EXPECT_EQ(1u, cache.Size());

  cache.SetEnabled(false);
  EXPECT_EQ(0u, cache.Size());
  SSL_SESSION* c = resumableSession("third", 300);
  EXPECT_EQ(-1, cache.Add("peer", c));
  cache.SetEnabled(true);
  EXPECT_EQ(0, cache.Add("peer", c));
  SSL_SESSION_free(c);
  // What is still kept is released by the destructor (the leak checker sees it).
}
