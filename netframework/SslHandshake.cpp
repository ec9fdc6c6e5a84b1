#include "netframework/SslHandshake.h"

#include <errno.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <chrono>
#include <cstdint>

namespace Zolva {
namespace NetFramework {

namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

const char kDefaultSslCipherList[] = "ALL:!EXPORT:!LOW:!aNULL:!eNULL:!SSLv2:!DES:!RC4";

bool runSslHandshake(SSL* ssl, int fd, int timeoutMs, int (*step)(SSL*)) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    int r = step(ssl);
    if (r == 1) return true;
    int code = SSL_get_error(ssl, r);
    short events;
    if (code == SSL_ERROR_WANT_READ) events = POLLIN;
    else if (code == SSL_ERROR_WANT_WRITE) events = POLLOUT;
    else return false;
    int64_t left = deadline - nowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int pr = poll(&p, 1, static_cast<int>(left));
    if (pr == 0) return false;
    if (pr < 0 && errno != EINTR) return false;
  }
}

}  // namespace NetFramework
}  // namespace Zolva
