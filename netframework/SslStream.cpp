#include "netframework/SslStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstring>
#include <mutex>

#include "netframework/NetLog.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslHandshake.h"
#include "netframework/SslSessionCache.h"

namespace Zolva {
namespace NetFramework {

namespace {

// "address:port" of the socket's peer, "" when unknown.
std::string peerText(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return std::string();
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return std::string();
  return std::string(host) + ":" + port;
}

bool isAddressLiteral(const char* name) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, name, buf) == 1 || inet_pton(AF_INET6, name, buf) == 1;
}

}  // namespace

// The client side's settings, made on first use; streams of the acceptor
// never have them.
struct CSslStream::ClientSettings {
  std::string pemPath;
  bool havePemPath = false;
  std::string password;
  int bundleFlags = 0;
  CSslCertBundle* bundle = nullptr;
  int sessionMode = 0;
  int protocolFlags = 3;
  int customCipher = 0;
  std::string cipherList;
  int timeoutFlag = 0;
  int timeoutMs = 5000;
  std::string sessionKey;  // of the running connection; empty: not cached
  bool reused = false;

  ~ClientSettings() {
    delete bundle;
    if (!password.empty()) OPENSSL_cleanse(password.data(), password.size());
  }
};

void NetIgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

CSslStream::CSslStream() : CSock(-1, SOCK_KIND_SSL), m_ssl(nullptr), m_ctx(nullptr), m_failed(false) {}

CSslStream::~CSslStream() {
  Close();
  if (m_ctx) SSL_CTX_free(m_ctx);
}

int CSslStream::Close() {
  if (m_ssl) {
    if (!m_failed && m_handle >= 0) SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
    m_ssl = nullptr;
    ERR_clear_error();
  }
  return CSock::Close();
}

int CSslStream::SetSsl(SSL* ssl) {
  NF_ASSERT(m_ctx == nullptr && m_ssl == nullptr);
  if (ssl == nullptr) return -1;
  NetIgnoreSigpipe();
  m_ssl = ssl;
  return 0;
}

int CSslStream::SetStream(CSock* socket) {
  if (socket == nullptr) return -1;
  int r = Attach(socket->Detach());
  if (r != 0) NF_LOG_OBJ(NetLogWarn, "%s:%d, Attach failed ret = %d !\n", __FILE__, __LINE__, r);
  delete socket;
  return 0;
}

void CSslStream::logErrorQueue() {
  unsigned long e;
  char text[256];
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, text, sizeof text);
    NF_LOG_OBJ(NetLogWarn, "%s\n", text);
  }
}

int CSslStream::Send(const char* bytes, int length) {
  if (bytes == nullptr || length < 0 || m_ssl == nullptr) return -1;
  if (length == 0) return 0;
  ERR_clear_error();
  int n = SSL_write(m_ssl, bytes, length);
  if (n > 0) return n;
  int code = SSL_get_error(m_ssl, n);
  if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) return 0;
  m_failed = true;
  NF_LOG_OBJ(NetLogWarn, "ssl send error! %d\n", code);
  logErrorQueue();
  return -1;
}

int CSslStream::WriteV(const struct iovec* items, int count) {
  if (items == nullptr) return -1;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    int want = static_cast<int>(items[i].iov_len);
    int n = Send(static_cast<const char*>(items[i].iov_base), want);
    if (n < 0) return n;
    sum += n;
    if (n < want) break;
  }
  return sum;
}

int CSslStream::Recv(char* buffer, int size) {
  if (buffer == nullptr || size < 0 || m_ssl == nullptr) return -1;
  if (size == 0) return 0;
  ERR_clear_error();
  char one;
  int p = SSL_peek(m_ssl, &one, 1);
  if (p > 0) {
    int pending = SSL_pending(m_ssl);
    if (pending <= 0) return 0;
    int n = SSL_read(m_ssl, buffer, pending < size ? pending : size);
    if (n > 0) return n;
    int code = SSL_get_error(m_ssl, n);
    if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) return 0;
    m_failed = code != SSL_ERROR_ZERO_RETURN;
    NF_LOG_OBJ(NetLogWarn, "ssl recv error! %d\n", code);
    logErrorQueue();
    return -1;
  }
  int code = SSL_get_error(m_ssl, p);
  if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) return 0;
  m_failed = code != SSL_ERROR_ZERO_RETURN;
  NF_LOG_OBJ(NetLogWarn, "ssl peek error! %d\n", code);
  logErrorQueue();
  return -1;
}

}  // namespace NetFramework
}  // namespace Zolva

namespace Zolva {
namespace NetFramework {

CSslStream::ClientSettings& CSslStream::client() {
  if (!m_client) m_client.reset(new ClientSettings);
  return *m_client;
}

int CSslStream::SetPemPath(const char* directory) {
  ClientSettings& c = client();
  c.havePemPath = directory != nullptr;
  c.pemPath = directory ? directory : "";
  return 0;
}

int CSslStream::SetOption(int option, int type, const void* value) {
  int length = 0;
  if ((option == Module_Cipher || option == Privkey_Key) && value != nullptr)
    length = static_cast<int>(strlen(static_cast<const char*>(value)));
  return SetOption(option, type, value, length);
}

int CSslStream::SetOption(int option, int type, const void* bytes, int length) {
  ClientSettings& c = client();
  switch (option) {
    case Module_Session:
      c.sessionMode = type;
      return 0;
    case Module_X509:
      if (c.bundle != bytes) delete c.bundle;
      c.bundle = static_cast<CSslCertBundle*>(const_cast<void*>(bytes));
      c.bundleFlags = type;
      return 0;
    case Module_Protocol:
      c.protocolFlags |= type;
      return 0;
    case Module_Cipher:
      c.customCipher = type;
      if (type == 1) {
        const char* text = static_cast<const char*>(bytes);
        if (text == nullptr || length < 0) c.cipherList.clear();
        else c.cipherList.assign(text, strnlen(text, static_cast<size_t>(length)));
      }
      return 0;
    case Module_Timeout:
      c.timeoutFlag = type;
      if (type == 1) c.timeoutMs = bytes ? *static_cast<const int32_t*>(bytes) : 0;
      return 0;
    case Privkey_Key:
      if (!c.password.empty()) OPENSSL_cleanse(c.password.data(), c.password.size());
      c.password.clear();
      if (bytes != nullptr && length > 0) c.password.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
      return 0;
    default:
      NF_LOG_OBJ(NetLogError, "%s : Unknown Option %d Type %d !\n", __func__, option, type);
      return 0;
  }
}

bool CSslStream::clientCertificate(SSL_CTX* ctx) {
  ClientSettings& c = client();
  if (c.bundle && (c.bundleFlags & 2)) {
    if (SSL_CTX_use_certificate(ctx, c.bundle->Certificate()) < 1 ||
        SSL_CTX_use_PrivateKey(ctx, c.bundle->Key()) < 1 || SSL_CTX_check_private_key(ctx) == 0) {
      NF_LOG_OBJ(NetLogError, "%s : client certificate of the bundle refused\n", __func__);
      return false;
    }
    for (X509* cert : c.bundle->Chain()) {
      X509* dup = X509_dup(cert);
      if (dup && SSL_CTX_add_extra_chain_cert(ctx, dup) != 1) X509_free(dup);
    }
    return true;
  }
  if (!c.havePemPath) return true;
  std::string cert = c.pemPath + "/cacert.pem";
  if (SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM) < 1) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_certificate_file failed\n", __func__);
    return false;
  }
  if (!c.password.empty()) {
    SSL_CTX_set_default_passwd_cb(ctx, &CSslAcceptor::password_callback);
    SSL_CTX_set_default_passwd_cb_userdata(ctx, &c.password);
  }
  std::string key = c.pemPath + "/privkey.pem";
  int r = SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
  // The context must not keep a pointer to the password once the key is read.
  SSL_CTX_set_default_passwd_cb(ctx, nullptr);
  SSL_CTX_set_default_passwd_cb_userdata(ctx, nullptr);
  if (r < 1) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_PrivateKey_file failed\n", __func__);
    return false;
  }
  if (SSL_CTX_check_private_key(ctx) == 0) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_check_private_key failed\n", __func__);
    return false;
  }
  return true;
}

SSL_CTX* CSslStream::newClientContext() {
  ClientSettings& c = client();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_new failed\n", __func__);
    return nullptr;
  }
  // The server is always verified: a client that accepts any certificate
  // talks to whoever sits on the path.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  bool trusted;
  if (c.bundle && (c.bundleFlags & 1)) {
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    trusted = true;
    for (X509* ca : c.bundle->CaCerts())
      if (X509_STORE_add_cert(store, ca) != 1) trusted = false;
  } else {
    trusted = SSL_CTX_set_default_verify_paths(ctx) == 1;
  }
  if (!trusted || !clientCertificate(ctx)) {
    logErrorQueue();
    SSL_CTX_free(ctx);
    return nullptr;
  }
  if (c.protocolFlags & 1) SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2);
  if (c.protocolFlags & 2) SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv3);
  if (c.protocolFlags & 4) SSL_CTX_set_options(ctx, SSL_OP_NO_TLSv1);
  if (c.protocolFlags & 8) SSL_CTX_set_options(ctx, SSL_OP_NO_TLSv1_1);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (c.sessionMode != 0) {
    // Sessions reach the cache through the callback, also those that a TLS
    // 1.3 server sends after the handshake.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &CSslStream::onNewSession);
    if ((c.sessionMode & 2) == 0) SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  } else {
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  }
  return ctx;
}

int CSslStream::onNewSession(SSL* ssl, SSL_SESSION* session) {
  auto* self = static_cast<CSslStream*>(SSL_get_app_data(ssl));
  if (self && self->m_client && !self->m_client->sessionKey.empty())
    CSslSessionCache::Instance(CSslSessionCache::kClientCache)->Add(self->m_client->sessionKey, session);
  return 0;  // the cache took a reference of its own
}

int CSslStream::Connect(CSockStream* tcp, const char* serverName) {
  if (tcp == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s stream is NULL\n", __func__);
    return -1;
  }
  if (m_ssl != nullptr || m_handle >= 0 || !tcp->IsValid()) {
    delete tcp;
    return -1;
  }
  NetIgnoreSigpipe();
  ERR_clear_error();
  ClientSettings& c = client();
  c.reused = false;
  c.sessionKey.clear();
  if (m_ctx) SSL_CTX_free(m_ctx);
  m_ctx = newClientContext();
  if (m_ctx == nullptr) {
    delete tcp;
    return -1;
  }
  tcp->SetBlockOpt(false);
  SSL* ssl = SSL_new(m_ctx);
  if (ssl == nullptr || SSL_set_fd(ssl, tcp->GetHandle()) != 1) {
    logErrorQueue();
    NF_LOG_OBJ(NetLogError, "%s SSL_new failed\n", __func__);
    SSL_free(ssl);
    delete tcp;
    return -1;
  }
  SSL_set_app_data(ssl, this);
  const char* ciphers = c.customCipher == 1 ? c.cipherList.c_str() : kDefaultSslCipherList;
  if (SSL_set_cipher_list(ssl, ciphers) != 1) NF_LOG_OBJ(NetLogWarn, "Cipher List Rule Set Wrong!\n");
  if (serverName != nullptr && serverName[0] != '\0') {
    if (!isAddressLiteral(serverName)) SSL_set_tlsext_host_name(ssl, serverName);
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(ssl, serverName) != 1) {
      SSL_free(ssl);
      delete tcp;
      return -1;
    }
  }
  if (c.sessionMode != 0) {
    c.sessionKey = std::string(serverName ? serverName : "") + "@" + peerText(tcp->GetHandle());
    if (SSL_SESSION* cached = CSslSessionCache::Instance(CSslSessionCache::kClientCache)->Get(c.sessionKey)) {
      SSL_set_session(ssl, cached);
      SSL_SESSION_free(cached);
    }
  }
  ERR_clear_error();

  int timeoutMs = (c.timeoutFlag == 1 && c.timeoutMs > 0) ? c.timeoutMs : 5000;
  const bool ok = runSslHandshake(ssl, tcp->GetHandle(), timeoutMs, &SSL_connect);
  if (!ok) {
    long verify = SSL_get_verify_result(ssl);
    if (!c.sessionKey.empty()) CSslSessionCache::Instance(CSslSessionCache::kClientCache)->Remove(c.sessionKey);
    c.sessionKey.clear();
    SSL_free(ssl);
    delete tcp;
    logErrorQueue();
    NF_LOG_OBJ(NetLogError, "%s SSL_connect failed, verify %ld\n", __func__, verify);
    return -1;
  }
  c.reused = SSL_session_reused(ssl) == 1;
  m_ssl = ssl;
  m_failed = false;
  SetStream(tcp);
  SetBlockOpt(false);
  return 0;
}

bool CSslStream::SessionReused() const { return m_client && m_client->reused; }

}  // namespace NetFramework
}  // namespace Zolva
