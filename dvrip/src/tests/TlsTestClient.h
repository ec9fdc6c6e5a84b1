// A TLS client for the tests of the in-band handshake: OpenSSL on a
// connected descriptor (made non-blocking), driven step by step so that a
// test can act between the steps. It does not check the server's
// certificate.
#pragma once

#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Zolva {
namespace DVRIPTest {

class TlsClient {
public:
    explicit TlsClient(int fd) : m_fd(fd)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, fd);
        SSL_set_connect_state(m_ssl);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~TlsClient()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // 1 done, 0 not yet, -1 failed.
    int step()
    {
        const int r = SSL_do_handshake(m_ssl);
        if (r == 1)
            return 1;
        const int e = SSL_get_error(m_ssl, r);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }

    // What arrives over TLS within the wait, up to `count` bytes.
    std::string read(size_t count, int waitMs = 10000)
    {
        std::string out;
        char buf[4096];
        while (out.size() < count) {
            const int n = SSL_read(m_ssl, buf, static_cast<int>(std::min(sizeof buf, count - out.size())));
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (SSL_get_error(m_ssl, n) != SSL_ERROR_WANT_READ)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                break;
        }
        return out;
    }

    bool write(const std::vector<uint8_t>& bytes)
    {
        return SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }

private:
    int m_fd;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
};

}  // namespace DVRIPTest
}  // namespace Zolva
