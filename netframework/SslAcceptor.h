// Server side of TLS: builds its context on first use from its settings and
// certificate files, runs the handshake on an accepted TCP stream and moves
// the connection into a CSslStream. The handshake runs either blocking
// (Accept) or step by step for a caller that waits for its sockets itself
// (BeginAccept, StepAccept). Serves one caller thread.
#pragma once

#include <string>
#include <vector>

#include "netframework/SockAcceptor.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace Zolva {
namespace NetFramework {

class CSockStream;
class CSslStream;

// Options of CSslAcceptor::SetOption.
enum {
  Module_Session = 0,   // type: 0 cache off, else on; bit 2 also allows tickets
  Module_X509 = 1,      // type: bundle use flags (1 verify clients, 2 serve its certificate); value: CSslCertBundle*
  Module_Protocol = 2,  // type: disable bits 1 SSLv2, 2 SSLv3, 4 TLS 1.0, 8 TLS 1.1
  Module_Cipher = 3,    // type 1: value is the cipher list
  Module_Timeout = 4,   // type 1: value points to an int32 handshake time-out in ms
  Privkey_Key = 5,      // value: private-key password
};

// A server certificate with its key, extra chain certificates and CA
// certificates, all owned.
class CSslCertBundle {
 public:
  CSslCertBundle();
  ~CSslCertBundle();
  CSslCertBundle(const CSslCertBundle&) = delete;
  CSslCertBundle& operator=(const CSslCertBundle&) = delete;

  void SetCertificate(X509* cert);  // takes ownership
  void SetKey(EVP_PKEY* key);       // takes ownership
  void AddChainCert(X509* cert);    // takes ownership
  void AddCaCert(X509* cert);       // takes ownership

  X509* Certificate() const { return m_cert; }
  EVP_PKEY* Key() const { return m_key; }
  const std::vector<X509*>& Chain() const { return m_chain; }
  const std::vector<X509*>& CaCerts() const { return m_cas; }

 private:
  X509* m_cert;
  EVP_PKEY* m_key;
  std::vector<X509*> m_chain;
  std::vector<X509*> m_cas;
};

class CSslAcceptor : public CSock {
 public:
  // The handshake time-out when none is set with Module_Timeout.
  static constexpr int kDefaultHandshakeTimeoutMs = 5000;

  CSslAcceptor();
  ~CSslAcceptor() override;

  // Directory of "cacert.pem" (the server certificate) and "privkey.pem".
  int SetPemPath(const char* directory);
  int SetOption(int option, int type, const void* value);
  int SetOption(int option, int type, const void* bytes, int length);

  // Server handshake on tcp's connection, at most the handshake time-out long.
  // tcp is consumed in every case: deleted on failure, its handle moved into
  // tls on success (non-blocking). 0 or -1.
  int Accept(CSslStream* tls, CSockStream* tcp);

  // What a handshake step left to do.
  enum StepResult { StepDone, StepWantRead, StepWantWrite, StepFailed };

  // Starts a server handshake on the connected descriptor fd, which is made
  // non-blocking: builds the context when there is none and makes the
  // session with its cipher list. Null on failure (logged). The caller
  // bounds the handshake by HandshakeTimeoutMs, drives it with StepAccept
  // and ends it with CompleteAccept, or with AbandonAccept.
  SSL* BeginAccept(int fd);
  // Advances the handshake as far as it goes without blocking. StepFailed
  // has freed the session and dropped the context, as a failed Accept does.
  StepResult StepAccept(SSL* ssl);
  // Ends a handshake that will not complete: frees the session. failed (a
  // time-out, a peer gone) counts it as a failed handshake (the context is
  // dropped and the failure logged); otherwise it is only let go of.
  void AbandonAccept(SSL* ssl, bool failed);
  // After StepDone: tls takes the session and sock's descriptor (sock is
  // deleted) and works non-blocking.
  static void CompleteAccept(CSslStream* tls, SSL* ssl, CSock* sock);
  // The limit of a whole handshake: Module_Timeout, else the default.
  int HandshakeTimeoutMs() const;

  // The context in use; null before the first Accept and after a failed
  // build or handshake (the next Accept builds it again).
  SSL_CTX* GetContext() const { return m_ctx; }

  static int password_callback(char* buffer, int size, int flag, void* data);

 private:
  bool option_valid();
  SSL_CTX* init_ssl_ctx();
  SSL* init_ssl(int fd);
  bool certificate_setup(SSL_CTX* ctx);
  void set_protocol_options(SSL_CTX* ctx);
  void set_session_mode(SSL_CTX* ctx);
  void logErrorQueue();
  void handshakeFailed(SSL* ssl);

  CSockAcceptor m_acceptor;
  std::string m_pemPath;
  bool m_havePemPath;
  std::string m_password;
  bool m_havePassword;
  int m_verifyMode;
  SSL_CTX* m_ctx;
  int m_sessionMode;
  int m_bundleFlags;
  CSslCertBundle* m_bundle;
  int m_protocolFlags;
  int m_customCipher;
  std::string m_cipherList;
  int m_timeoutFlag;
  int m_timeoutMs;
};

}  // namespace NetFramework
}  // namespace Zolva
