#include "netframework/SslStream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/uio.h>

#include <mutex>

#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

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
