// TLS stream: a socket whose bytes go through an OpenSSL session. Made by
// CSslAcceptor::Accept on the server side, or by Connect on the client side
// with the stream's own settings and context; sends and receives then work
// non-blocking like those of a plain stream. Owns its session, its client
// context and settings; one thread uses it at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netframework/Sock.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;
struct iovec;

namespace Zolva {
namespace NetFramework {

class CSockStream;

class CSslStream : public CSock {
 public:
  CSslStream();
  ~CSslStream() override;

  // Sends close-notify (unless the session failed) and frees the session
  // before the descriptor is closed, so the session never writes to a
  // descriptor number that the process has given to another socket.
  int Close() override;

  // Takes the session; -1 for null. The stream must not hold one yet.
  int SetSsl(SSL* ssl);
  // Adopts the socket's handle and deletes the socket object; -1 for null.
  int SetStream(CSock* socket);

  // Count written (partial writes are on), 0 when it would block, -1 on failure.
  int Send(const char* bytes, int length);
  int WriteV(const struct iovec* items, int count);
  // Only what is already decrypted and waiting; 0 when nothing is, -1 on
  // failure or after the peer's close. Callers read until 0.
  int Recv(char* buffer, int size);

  SSL* GetSsl() const { return m_ssl; }

  // Client-side settings, the options of CSslAcceptor::SetOption
  // (SslAcceptor.h) seen from the client:
  //   Module_Session  type 0: full handshakes only; else sessions are kept in
  //                   CSslSessionCache::Instance(kClientCache) and resumed;
  //                   bit 2 also allows session tickets in TLS 1.2
  //   Module_X509     type bit 1: trust only the bundle's CA certificates
  //                   (else the system's); bit 2: present the bundle's
  //                   certificate, key and chain to servers that ask; value:
  //                   CSslCertBundle*, owned from now on
  //   Module_Protocol disable bits as for the acceptor (SSLv2, SSLv3 off)
  //   Module_Cipher   type 1: the value is the cipher list
  //   Module_Timeout  type 1: value points to the int32 handshake time-out
  //                   in ms (5000 otherwise)
  //   Privkey_Key     password of the directory's "privkey.pem"
  // Directory of "cacert.pem" and "privkey.pem", the client certificate and
  // key presented to servers that ask for one (unless a bundle serves).
  int SetPemPath(const char* directory);
  int SetOption(int option, int type, const void* value);
  int SetOption(int option, int type, const void* bytes, int length);

  // Client handshake on tcp's connection. The server's certificate must
  // chain to a trusted CA; with a serverName it must also carry that name,
  // which goes out as SNI (unless it is an address) and keys the session
  // cache together with the peer address. tcp is consumed in every case:
  // deleted on failure, its handle moved into this stream (non-blocking)
  // on success. 0 or -1; -1 also when this stream holds a session already.
  int Connect(CSockStream* tcp, const char* serverName);
  // True when the last Connect resumed a cached session.
  bool SessionReused() const;

 private:
  struct ClientSettings;
  ClientSettings& client();
  SSL_CTX* newClientContext();
  bool clientCertificate(SSL_CTX* ctx);
  static int onNewSession(SSL* ssl, SSL_SESSION* session);
  void logErrorQueue();

  SSL* m_ssl;
  SSL_CTX* m_ctx;  // the client context; null for streams of the acceptor
  bool m_failed;   // a fatal TLS error: no close-notify may be sent
  std::unique_ptr<ClientSettings> m_client;
};

// Ignores SIGPIPE for the whole process; sends use MSG_NOSIGNAL as well, but
// OpenSSL writes through plain write().
void NetIgnoreSigpipe();

}  // namespace NetFramework
}  // namespace Zolva
