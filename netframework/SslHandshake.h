// What the TLS acceptor and the TLS client stream share: the default cipher
// rule and the handshake on a non-blocking socket under one overall
// deadline, so a silent or trickling peer cannot hold the caller longer.
#pragma once

#include <openssl/types.h>

namespace Zolva {
namespace NetFramework {

// Cipher rule when none is configured: everything but export, low, null and
// the broken DES and RC4 suites.
extern const char kDefaultSslCipherList[];

// Runs `step` (SSL_accept or SSL_connect) on `ssl`, whose socket is `fd`,
// waiting with poll for what OpenSSL asks for, until it completes (true),
// fails or `timeoutMs` has passed (false).
bool runSslHandshake(SSL* ssl, int fd, int timeoutMs, int (*step)(SSL*));

}  // namespace NetFramework
}  // namespace Zolva
