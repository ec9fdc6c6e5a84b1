#include "netframework/Sock.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netframework/NetLog.h"
#include "netframework/SockAddr.h"

namespace Zolva {
namespace NetFramework {

CSock::CSock() : m_handle(-1), m_type(SOCK_KIND_PLAIN), m_blocking(false) {}

CSock::CSock(int handle, int kind) : m_handle(handle), m_type(kind), m_blocking(false) {}

CSock::~CSock() {
  if (m_handle >= 0) ::close(m_handle);
}

int CSock::Close() {
  if (m_handle < 0) return -1;
  int r = ::close(m_handle);
  m_handle = -1;
  // Linux frees the descriptor even when close reports EINTR.
  return (r == 0 || errno == EINTR) ? 0 : -1;
}

int CSock::Detach() {
  int h = m_handle;
  m_handle = -1;
  return h;
}

int CSock::Attach(int handle) {
  if (m_handle != -1) return -1;
  m_handle = handle;
  if (handle >= 0 && set_block_opt() < 0) return -1;
  return 0;
}

int CSock::SetBlockOpt(bool blocking) {
  if (blocking == m_blocking) return 0;
  m_blocking = blocking;
  return set_block_opt();
}

int CSock::set_block_opt() {
  if (m_handle < 0) return 0;
  int on = m_blocking ? 0 : 1;
  if (ioctl(m_handle, FIONBIO, &on) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : set socket block failed! %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  return 0;
}

int CSock::GetLocalAddr(CSockAddr& address) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (m_handle < 0 || getsockname(m_handle, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
  return SockAddrFill(address, reinterpret_cast<sockaddr*>(&ss));
}

int CSock::GetRemoteAddr(CSockAddr& address) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (m_handle < 0 || getpeername(m_handle, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : getpeername failed, %s\n", __func__, FormatSysError(errno));
    return -1;
  }
  if (SockAddrFill(address, reinterpret_cast<sockaddr*>(&ss)) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : unknown address type %d for family %d\n", __func__, address.GetType(),
               static_cast<int>(ss.ss_family));
    return -1;
  }
  return 0;
}

std::string& FormatSockError(std::string& out) {
  out = FormatSysError(errno);
  return out;
}

const char* FormatSysError(int code) {
  thread_local char buf[1024];
  int saved = errno;
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* s = strerror_r(code, buf, sizeof buf);
  if (s != buf) {
    strncpy(buf, s, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
  }
  errno = saved;
  return buf;
}

}  // namespace NetFramework
}  // namespace Zolva
