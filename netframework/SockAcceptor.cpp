#include "netframework/SockAcceptor.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netframework/NetLog.h"
#include "netframework/SockAddr.h"
#include "netframework/SockStream.h"

namespace Zolva {
namespace NetFramework {

namespace {

// True when the number the next accept would take lies within the reserve
// at the top of the soft limit (or none is free at all).
bool descriptorsReserved(int fd) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  rlim_t reserve = static_cast<rlim_t>(CSockAcceptor::kReservedDescriptors);
  if (reserve > limit.rlim_cur / 4) reserve = limit.rlim_cur / 4;
  // Descriptors are numbered lowest free first: the duplicate takes the
  // number the connection would.
  const int probe = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe < 0) return errno == EMFILE || errno == ENFILE;
  ::close(probe);
  return static_cast<rlim_t>(probe) + reserve >= limit.rlim_cur;
}

}  // namespace

CSockAcceptor::CSockAcceptor() : CSock(-1, SOCK_KIND_ACCEPTOR) {}
CSockAcceptor::~CSockAcceptor() = default;

int CSockAcceptor::Open(const CSockAddr& local) {
  int kind = SockAddrRealType(local);
  Close();
  if (kind != 1 && kind != 2) {
    NF_LOG_OBJ(NetLogError, "%s : invalid local addresst type!\n", __func__);
    return -1;
  }
  m_handle = ::socket(kind == 1 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_handle < 0) {
    m_handle = -1;
    NF_LOG_OBJ(NetLogError, "%s : socket failed, %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  int on = 1;
  if (::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : set reuseaddr failed! %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  sockaddr_storage ss{};
  local.GetAddr(reinterpret_cast<sockaddr*>(&ss));
  if (::bind(m_handle, reinterpret_cast<sockaddr*>(&ss), local.GetAddrLen()) != 0) {
    int port = ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    NF_LOG_OBJ(NetLogError, "%s : bind failed! This port is %d %s\n", __func__, port, SockErrorText().c_str());
    return -1;
  }
  if (::listen(m_handle, 1024) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : listen failed! %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  return set_block_opt() < 0 ? -1 : 0;
}

int CSockAcceptor::Accept(CSockStream& stream, CSockAddr* remote) {
  if (remote) {
    int t = remote->GetType();
    if (t != SOCKADDR_TYPE_IPV4 && t != SOCKADDR_TYPE_IPV6 && t != SOCKADDR_TYPE_STORAGE) {
      NF_LOG_OBJ(NetLogError, "%s : invalid local addresst type!\n", __func__);
      return -1;
    }
  }
  if (descriptorsReserved(m_handle)) {
    errno = EMFILE;
    return -1;
  }
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int fd = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (remote) {
    if (remote->GetType() == SOCKADDR_TYPE_IPV4 && ss.ss_family != AF_INET)
      NF_LOG_OBJ(NetLogWarn, "a ipv6 address can't be put into CSockAddrIPv4!\n");
    else
      SockAddrFill(*remote, reinterpret_cast<sockaddr*>(&ss));
  }
  // A stream that already holds a connection keeps it; the new one would
  // otherwise leak open and unowned.
  if (stream.Attach(fd) != 0) {
    if (stream.GetHandle() != fd) ::close(fd);
    else stream.Close();
    return -1;
  }
  return 0;
}

bool CSockAcceptor::OutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

CSockStream* CSockAcceptor::Accept(CSockAddr* remote) {
  auto* s = new CSockStream();
  if (Accept(*s, remote) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

}  // namespace NetFramework
}  // namespace Zolva
