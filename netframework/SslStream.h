// TLS stream: a socket whose bytes go through an OpenSSL session, made by
// CSslAcceptor::Accept; sends and receives then work non-blocking like
// those of a plain stream. Owns its session (and a context of its own, which
// the acceptor's streams never have); one thread uses it at a time.
#pragma once

#include "netframework/Sock.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
struct iovec;

namespace Zolva {
namespace NetFramework {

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

 private:
  void logErrorQueue();

  SSL* m_ssl;
  SSL_CTX* m_ctx;  // owned; null for streams of the acceptor
  bool m_failed;   // a fatal TLS error: no close-notify may be sent
};

// Ignores SIGPIPE for the whole process; sends use MSG_NOSIGNAL as well, but
// OpenSSL writes through plain write().
void NetIgnoreSigpipe();

}  // namespace NetFramework
}  // namespace Zolva
