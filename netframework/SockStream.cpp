#include "netframework/SockStream.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "netframework/NetLog.h"
#include "netframework/SockAddr.h"

namespace Zolva {
namespace NetFramework {

namespace {
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
}  // namespace

CSockStream::CSockStream() : CSock(-1, SOCK_KIND_STREAM) {}
CSockStream::~CSockStream() = default;

int CSockStream::Connect(const CSockAddr& remote, const CSockAddr* local) {
  int rkind = SockAddrRealType(remote);
  if ((rkind != 1 && rkind != 2) || (local && SockAddrRealType(*local) != rkind)) {
    NF_LOG_OBJ(NetLogError, "%s : SockAddr type error\n", __func__);
    return -1;
  }
  Close();
  m_handle = ::socket(rkind == 1 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_handle < 0) {
    m_handle = -1;
    NF_LOG_OBJ(NetLogError, "%s : create socket failed! %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  if (set_block_opt() < 0) return -1;
  sockaddr_storage ss{};
  if (local) {
    local->GetAddr(reinterpret_cast<sockaddr*>(&ss));
    if (::bind(m_handle, reinterpret_cast<sockaddr*>(&ss), local->GetAddrLen()) != 0) {
      int port = ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
      NF_LOG_OBJ(NetLogError, "%s : bind failed! This port is %d %s\n", __func__, port, SockErrorText().c_str());
      return -1;
    }
  }
  remote.GetAddr(reinterpret_cast<sockaddr*>(&ss));
  if (::connect(m_handle, reinterpret_cast<sockaddr*>(&ss), remote.GetAddrLen()) == 0 || errno == EINPROGRESS ||
      errno == EAGAIN || errno == EINTR)
    return 0;
  int e = errno;
  NF_LOG_OBJ(NetLogError, "%s : connect faield! %s, errno=%d, ZOLVA_EWOULDBLOCK=%d\n", __func__, FormatSysError(e), e,
             EWOULDBLOCK);
  Close();
  errno = e;
  return -1;
}

int CSockStream::GetConnectStatus() {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : getsockopt error, %s\n", __func__, SockErrorText().c_str());
    return -2;
  }
  if (err != 0) {
    NF_LOG_OBJ(NetLogError, "%s : error: %d\n", __func__, err);
    return -2;
  }
  return 0;
}

int CSockStream::SetSockSendBuf(int bytes) {
  int r = ::setsockopt(m_handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  if (r != 0) NF_LOG_OBJ(NetLogError, "%s : setsockopt failed! %s\n", __func__, SockErrorText().c_str());
  return r;
}

int CSockStream::SetSockKeepAlive(bool on) {
  int v = on ? 1 : 0;
  int r = ::setsockopt(m_handle, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v);
  if (r != 0) NF_LOG_OBJ(NetLogError, "%s : setsockopt failed! %s\n", __func__, SockErrorText().c_str());
  return r;
}

int CSockStream::SetSockNoDelay(bool on) {
  int v = on ? 1 : 0;
  int r = ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
  if (r != 0) NF_LOG_OBJ(NetLogError, "%s : setsockopt failed! %s\n", __func__, SockErrorText().c_str());
  return r;
}

int CSockStream::Send(const char* bytes, uint32_t length) {
  if (bytes == nullptr) return -1;
  if (length == 0) return 0;
  ssize_t n = ::send(m_handle, bytes, length, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<int>(n);
  if (wouldBlock(errno)) return 0;
  NF_LOG_OBJ(NetLogError, "%s : send failed! %s\n", __func__, SockErrorText().c_str());
  return -1;
}

int CSockStream::WriteV(const struct iovec* items, int count) {
  if (items == nullptr || count < 0) return -1;
  if (count == 0) return 0;
  msghdr msg{};
  msg.msg_iov = const_cast<struct iovec*>(items);
  msg.msg_iovlen = static_cast<size_t>(count);
  ssize_t n = ::sendmsg(m_handle, &msg, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<int>(n);
  if (wouldBlock(errno)) return 0;
  NF_LOG_OBJ(NetLogError, "%s : send failed! %s\n", __func__, SockErrorText().c_str());
  return -1;
}

int CSockStream::Recv(char* buffer, int size) {
  if (buffer == nullptr || size < 0) return -1;
  if (size == 0) return 0;
  ssize_t n = ::recv(m_handle, buffer, static_cast<size_t>(size), 0);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) {
    errno = ECONNRESET;
    return -1;
  }
  if (wouldBlock(errno)) return 0;
  if (errno == ECONNRESET) return -1;
  NF_LOG_OBJ(NetLogError, "%s : recv failed, %s\n", __func__, SockErrorText().c_str());
  return -1;
}

}  // namespace NetFramework
}  // namespace Zolva
