#include "netframework/WINPipe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netframework/NetLog.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace NetFramework {

bool CWINPipe::CreatePipe(int pair[2], bool blocking) {
  int type = SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK);
  int fds[2];
  if (socketpair(AF_UNIX, type, 0, fds) != 0) return false;
  pair[0] = fds[0];
  pair[1] = fds[1];
  return true;
}

int CWINPipe::Read(int handle, void* buffer, int size) {
  ssize_t n = ::recv(handle, buffer, static_cast<size_t>(size), 0);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) {
    NF_LOG_FN(NetLogError, "%s : socket disconnected\n", __func__);
    return -1;
  }
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  if (errno == ECONNRESET) return -1;
  NF_LOG_FN(NetLogError, "%s : recv failed, %s\n", __func__, FormatSysError(errno));
  return -1;
}

int CWINPipe::Write(int handle, const void* data, int length) {
  ssize_t n = ::send(handle, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  NF_LOG_FN(NetLogError, "%s : send failed! %s\n", __func__, FormatSysError(errno));
  return -1;
}

}  // namespace NetFramework
}  // namespace Zolva
