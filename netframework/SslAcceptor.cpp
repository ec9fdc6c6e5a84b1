#include "netframework/SslAcceptor.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>

#include <chrono>
#include <cstring>

#include "netframework/NetLog.h"
#include "netframework/SockStream.h"
#include "netframework/SslHandshake.h"
#include "netframework/SslStream.h"

namespace Zolva {
namespace NetFramework {

namespace {

// Finite-field DH parameters for the DHE suites, built through EVP from the
// RFC 7919 group.
EVP_PKEY* get_kx_params() {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  if (pctx == nullptr) return nullptr;
  EVP_PKEY* pkey = nullptr;
  char group[] = "ffdhe2048";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                         OSSL_PARAM_construct_end()};
  if (EVP_PKEY_fromdata_init(pctx) <= 0 || EVP_PKEY_fromdata(pctx, &pkey, EVP_PKEY_KEY_PARAMETERS, params) <= 0)
    pkey = nullptr;
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

}  // namespace

CSslCertBundle::CSslCertBundle() : m_cert(nullptr), m_key(nullptr) {}

CSslCertBundle::~CSslCertBundle() {
  for (X509* c : m_cas) X509_free(c);
  for (X509* c : m_chain) X509_free(c);
  EVP_PKEY_free(m_key);
  X509_free(m_cert);
}

void CSslCertBundle::SetCertificate(X509* cert) {
  X509_free(m_cert);
  m_cert = cert;
}

void CSslCertBundle::SetKey(EVP_PKEY* key) {
  EVP_PKEY_free(m_key);
  m_key = key;
}

void CSslCertBundle::AddChainCert(X509* cert) {
  if (cert) m_chain.push_back(cert);
}

void CSslCertBundle::AddCaCert(X509* cert) {
  if (cert) m_cas.push_back(cert);
}

CSslAcceptor::CSslAcceptor()
    : CSock(-1, SOCK_KIND_ACCEPTOR),
      m_havePemPath(false),
      m_havePassword(false),
      m_verifyMode(0),
      m_ctx(nullptr),
      m_sessionMode(0),
      m_bundleFlags(0),
      m_bundle(nullptr),
      m_protocolFlags(3),
      m_customCipher(0),
      m_timeoutFlag(0),
      m_timeoutMs(0) {}

CSslAcceptor::~CSslAcceptor() {
  m_acceptor.Detach();
  if (m_ctx) SSL_CTX_free(m_ctx);
  if (!m_password.empty()) OPENSSL_cleanse(m_password.data(), m_password.size());
  delete m_bundle;
}

int CSslAcceptor::SetPemPath(const char* directory) {
  if (directory == nullptr) {
    m_pemPath.clear();
    m_havePemPath = false;
    return 0;
  }
  m_pemPath = directory;
  m_havePemPath = true;
  return 0;
}

int CSslAcceptor::SetOption(int option, int type, const void* value) {
  int length = 0;
  if ((option == Module_Cipher || option == Privkey_Key) && value != nullptr)
    length = static_cast<int>(strlen(static_cast<const char*>(value)));
  return SetOption(option, type, value, length);
}

int CSslAcceptor::SetOption(int option, int type, const void* bytes, int length) {
  switch (option) {
    case Module_Session:
      m_sessionMode = type;
      return 0;
    case Module_X509: {
      // Handing over the bundle already held keeps it: deleting it first
      // would leave the acceptor holding a freed one.
      CSslCertBundle* bundle = static_cast<CSslCertBundle*>(const_cast<void*>(bytes));
      if (bundle != m_bundle) delete m_bundle;
      m_bundle = bundle;
      m_bundleFlags = type;
      return 0;
    }
    case Module_Protocol:
      m_protocolFlags |= type;
      return 0;
    case Module_Cipher:
      m_customCipher = type;
      if (type == 1) {
        const char* text = static_cast<const char*>(bytes);
        if (text == nullptr || length < 0) m_cipherList.clear();
        else m_cipherList.assign(text, strnlen(text, static_cast<size_t>(length)));
      }
      return 0;
    case Module_Timeout:
      m_timeoutFlag = type;
      if (type == 1) m_timeoutMs = bytes ? *static_cast<const int32_t*>(bytes) : 0;
      return 0;
    case Privkey_Key:
      if (!m_password.empty()) OPENSSL_cleanse(m_password.data(), m_password.size());
      if (bytes == nullptr || length <= 0) {
        m_password.clear();
        m_havePassword = false;
      } else {
        m_password.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
        m_havePassword = true;
      }
      return 0;
    default:
      NF_LOG_OBJ(NetLogError, "%s : Unknown Option %d Type %d !\n", __func__, option, type);
      return 0;
  }
}

int CSslAcceptor::password_callback(char* buffer, int size, int flag, void* data) {
  if (data == nullptr || buffer == nullptr || size <= 0) return -1;
  const auto* pw = static_cast<const std::string*>(data);
  int n = static_cast<int>(pw->size()) < size ? static_cast<int>(pw->size()) : size;
  memcpy(buffer, pw->data(), static_cast<size_t>(n));
  return n;
}

void CSslAcceptor::logErrorQueue() {
  unsigned long e;
  char text[256];
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, text, sizeof text);
    NF_LOG_OBJ(NetLogError, "%s\n", text);
  }
}

bool CSslAcceptor::option_valid() {
  if (m_havePemPath || m_bundle != nullptr) return true;
  NF_LOG_OBJ(NetLogError, "%s : server need the certificate compulsorily \n", __func__);
  return false;
}

bool CSslAcceptor::certificate_setup(SSL_CTX* ctx) {
  if (m_bundleFlags & 1) SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  if (m_bundle) {
    if (m_bundleFlags & 1) {
      X509_STORE* store = SSL_CTX_get_cert_store(ctx);
      for (X509* c : m_bundle->CaCerts()) X509_STORE_add_cert(store, c);
    }
    if (m_bundleFlags & 2) {
      if (SSL_CTX_use_certificate(ctx, m_bundle->Certificate()) < 1) {
        NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_certificate failed\n", __func__);
        logErrorQueue();
        return false;
      }
      if (SSL_CTX_use_PrivateKey(ctx, m_bundle->Key()) < 1) {
        NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_PrivateKey failed\n", __func__);
        logErrorQueue();
        return false;
      }
      if (SSL_CTX_check_private_key(ctx) == 0) {
        NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_check_private_key failed\n", __func__);
        logErrorQueue();
        return false;
      }
      for (X509* c : m_bundle->Chain()) {
        X509* dup = X509_dup(c);
        if (dup && SSL_CTX_add_extra_chain_cert(ctx, dup) != 1) X509_free(dup);
      }
      return true;
    }
  }
  if (m_verifyMode != 0) SSL_CTX_set_verify(ctx, m_verifyMode, [](int, X509_STORE_CTX*) { return 1; });
  if (!m_havePemPath) return true;

  std::string cert = m_pemPath + "/cacert.pem";
  if (SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM) < 1) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_certificate_file failed\n", __func__);
    logErrorQueue();
    return false;
  }
  if (m_havePassword) {
    SSL_CTX_set_default_passwd_cb(ctx, &CSslAcceptor::password_callback);
    SSL_CTX_set_default_passwd_cb_userdata(ctx, &m_password);
  }
  std::string key = m_pemPath + "/privkey.pem";
  int r = SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
  // The context must not keep a pointer to the password once the key is read.
  SSL_CTX_set_default_passwd_cb(ctx, nullptr);
  SSL_CTX_set_default_passwd_cb_userdata(ctx, nullptr);
  if (r < 1) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_use_PrivateKey_file failed\n", __func__);
    logErrorQueue();
    return false;
  }
  if (SSL_CTX_check_private_key(ctx) == 0) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_check_private_key failed\n", __func__);
    logErrorQueue();
    return false;
  }
  return true;
}

void CSslAcceptor::set_protocol_options(SSL_CTX* ctx) {
  if (m_protocolFlags & 1) SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2);
  if (m_protocolFlags & 2) SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv3);
  if (m_protocolFlags & 4) SSL_CTX_set_options(ctx, SSL_OP_NO_TLSv1);
  if (m_protocolFlags & 8) SSL_CTX_set_options(ctx, SSL_OP_NO_TLSv1_1);
}

void CSslAcceptor::set_session_mode(SSL_CTX* ctx) {
  SSL_CTX_set_session_cache_mode(ctx, m_sessionMode != 0 ? SSL_SESS_CACHE_SERVER : SSL_SESS_CACHE_OFF);
  if ((m_sessionMode & 2) == 0) SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  static const unsigned char kSessionContext[] = "NetFramework";
  SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
}

SSL_CTX* CSslAcceptor::init_ssl_ctx() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s : SSL_CTX_new failed\n", __func__);
    logErrorQueue();
    return nullptr;
  }
  if (!certificate_setup(ctx)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  set_protocol_options(ctx);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  set_session_mode(ctx);
  EVP_PKEY* dh = get_kx_params();
  if (dh == nullptr || SSL_CTX_set0_tmp_dh_pkey(ctx, dh) != 1) {
    EVP_PKEY_free(dh);
    NF_LOG_OBJ(NetLogError, "%s : Error DH CIPHER context!\n", __func__);
    ERR_clear_error();
  }
  // Elliptic-curve key exchange uses OpenSSL's default groups, which include
  // prime256v1.
  return ctx;
}

SSL* CSslAcceptor::init_ssl(int fd) {
  SSL* ssl = SSL_new(m_ctx);
  if (ssl == nullptr) {
    logErrorQueue();
    NF_LOG_OBJ(NetLogError, "%s SSL_new failed\n", __func__);
    return nullptr;
  }
  SSL_set_fd(ssl, fd);
  return ssl;
}

int CSslAcceptor::HandshakeTimeoutMs() const {
  return (m_timeoutFlag == 1 && m_timeoutMs > 0) ? m_timeoutMs : kDefaultHandshakeTimeoutMs;
}

SSL* CSslAcceptor::BeginAccept(int fd) {
  if (!option_valid() || fd < 0) return nullptr;
  NetIgnoreSigpipe();
  ERR_clear_error();
  // A step must never wait: whatever the caller's socket object believes,
  // the descriptor itself is switched to non-blocking.
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || ((fl & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0)) {
    NF_LOG_OBJ(NetLogError, "%s : set socket block failed! %s\n", __func__, SockErrorText().c_str());
    return nullptr;
  }
  if (m_ctx == nullptr) m_ctx = init_ssl_ctx();
  if (m_ctx == nullptr) return nullptr;
  SSL* ssl = init_ssl(fd);
  if (ssl == nullptr) {
    SSL_CTX_free(m_ctx);
    m_ctx = nullptr;
    return nullptr;
  }
  if (m_customCipher != 1) {
    if (SSL_set_cipher_list(ssl, kDefaultSslCipherList) == 1)
      NF_LOG_OBJ(NetLogWarn, " default setting add !DES !RC4 succeed!\n");
    else
      NF_LOG_OBJ(NetLogInfo, " default setting add !DES !RC4 failed!\n");
  } else if (SSL_set_cipher_list(ssl, m_cipherList.c_str()) != 1) {
    NF_LOG_OBJ(NetLogWarn, "Cipher List Rule Set Wrong!\n");
  }
  ERR_clear_error();
  return ssl;
}

void CSslAcceptor::handshakeFailed(SSL* ssl) {
  // The next handshake builds a new context and reads the certificate files
  // again: a renewed certificate is served without a restart. Sessions still
  // in their handshakes keep the old context until they end.
  SSL_free(ssl);
  if (m_ctx) SSL_CTX_free(m_ctx);
  m_ctx = nullptr;
  logErrorQueue();
  NF_LOG_OBJ(NetLogError, "%s SSL_accept failed\n", "Accept");
}

CSslAcceptor::StepResult CSslAcceptor::StepAccept(SSL* ssl) {
  if (ssl == nullptr) return StepFailed;
  ERR_clear_error();
  int r = SSL_accept(ssl);
  if (r == 1) return StepDone;
  switch (SSL_get_error(ssl, r)) {
    case SSL_ERROR_WANT_READ:
      return StepWantRead;
    case SSL_ERROR_WANT_WRITE:
      return StepWantWrite;
    default:
      handshakeFailed(ssl);
      return StepFailed;
  }
}

void CSslAcceptor::AbandonAccept(SSL* ssl, bool failed) {
  if (ssl == nullptr) return;
  if (failed) {
    handshakeFailed(ssl);
    return;
  }
  SSL_free(ssl);
  ERR_clear_error();
}

void CSslAcceptor::CompleteAccept(CSslStream* tls, SSL* ssl, CSock* sock) {
  tls->SetSsl(ssl);
  tls->SetStream(sock);
  tls->SetBlockOpt(false);
}

int CSslAcceptor::Accept(CSslStream* tls, CSockStream* tcp) {
  if (tcp == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s stream is NULL\n", __func__);
    return -1;
  }
  if (tls == nullptr) {
    delete tcp;
    return -1;
  }
  // The handshake runs on the non-blocking socket against one overall
  // deadline, so a silent or trickling client cannot hold the caller longer.
  tcp->SetBlockOpt(false);
  SSL* ssl = BeginAccept(tcp->GetHandle());
  if (ssl == nullptr) {
    delete tcp;
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HandshakeTimeoutMs());
  for (;;) {
    const StepResult step = StepAccept(ssl);
    if (step == StepDone) break;
    if (step == StepFailed) {
      delete tcp;
      return -1;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{tcp->GetHandle(), static_cast<short>(step == StepWantRead ? POLLIN : POLLOUT), 0};
    const int pr = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (pr == 0 || (pr < 0 && errno != EINTR)) {
      AbandonAccept(ssl, true);
      delete tcp;
      return -1;
    }
  }
  CompleteAccept(tls, ssl, tcp);
  return 0;
}

}  // namespace NetFramework
}  // namespace Zolva
