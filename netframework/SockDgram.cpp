#include "netframework/SockDgram.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "netframework/NetLog.h"
#include "netframework/SockAddr.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockAddrStorage.h"

namespace Zolva {
namespace NetFramework {

namespace {

bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

std::unique_ptr<CSockAddr> cloneAddr(const CSockAddr& a) {
  if (auto* v4 = dynamic_cast<const CSockAddrIPv4*>(&a)) return std::make_unique<CSockAddrIPv4>(*v4);
  if (auto* v6 = dynamic_cast<const CSockAddrIPv6*>(&a)) return std::make_unique<CSockAddrIPv6>(*v6);
  if (auto* st = dynamic_cast<const CSockAddrStorage*>(&a)) return std::make_unique<CSockAddrStorage>(*st);
  return nullptr;
}

uint16_t portOf(const CSockAddr& a) {
  sockaddr_storage ss{};
  if (!a.GetAddr(reinterpret_cast<sockaddr*>(&ss))) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

}  // namespace

CSockDgram::CSockDgram() : CSock(-1, SOCK_KIND_DGRAM), m_ipv4(true) {}
CSockDgram::~CSockDgram() = default;

void CSockDgram::SetDefaultRemote(const CSockAddr* remote) { m_remote = remote ? cloneAddr(*remote) : nullptr; }

int CSockDgram::bindLocal(const sockaddr* address, unsigned addressLength, uint16_t port, bool reuse) {
  int on = 1;
  if (reuse && port != 0 && ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : set reuseaddr failed!, %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  if (::bind(m_handle, address, static_cast<socklen_t>(addressLength)) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : bind failed! This port is %d %s\n", __func__, port, SockErrorText().c_str());
    return -1;
  }
  return 0;
}

int CSockDgram::Open(const CSockAddr* local, bool reuse) {
  if (reuse && local == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s : open failed!Invalid parameter: reuseaddr:%d, addr:%p \n", __func__, reuse ? 1 : 0,
               (const void*)local);
    return -1;
  }
  int kind = local ? SockAddrRealType(*local) : 1;
  if (m_handle != -1) {
    Close();
    m_remote.reset();
    m_group.reset();
  }
  m_handle = ::socket(kind == 1 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  m_ipv4 = (kind == 1);
  if (m_handle < 0) {
    m_handle = -1;
    NF_LOG_OBJ(NetLogError, "%s : create socket failed, %s\n.", __func__, SockErrorText().c_str());
    return -1;
  }
  if (set_block_opt() < 0) return -1;
  if (local == nullptr) return 0;

  sockaddr_storage la{};
  local->GetAddr(reinterpret_cast<sockaddr*>(&la));
  uint16_t port = portOf(*local);

  if (m_ipv4) {
    if (la.ss_family != AF_INET) return -1;
    sockaddr_in group = *reinterpret_cast<sockaddr_in*>(&la);
    sockaddr_in bindAddr = group;
    bool join = IN_MULTICAST(ntohl(group.sin_addr.s_addr));
    if (join) bindAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    bindAddr.sin_family = AF_INET;
    bindAddr.sin_port = htons(port);
    if (bindLocal(reinterpret_cast<sockaddr*>(&bindAddr), sizeof bindAddr, port, reuse) != 0) return -1;
    if (!join) return 0;
    ip_mreq req{};
    req.imr_multiaddr = group.sin_addr;
    req.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(m_handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) != 0) {
      NF_LOG_OBJ(NetLogError, "%s : IP_ADD_MEMBERSHIP failed, %s\n", __func__, SockErrorText().c_str());
      return -1;
    }
    m_group = std::make_unique<CSockAddrIPv4>(group);
    return 0;
  }

  if (la.ss_family != AF_INET6) return -1;
  sockaddr_in6 group = *reinterpret_cast<sockaddr_in6*>(&la);
  sockaddr_in6 bindAddr = group;
  bool join = group.sin6_addr.s6_addr[0] == 0xFF;
  if (join) bindAddr.sin6_addr = in6addr_any;
  bindAddr.sin6_family = AF_INET6;
  bindAddr.sin6_port = htons(port);
  if (bindLocal(reinterpret_cast<sockaddr*>(&bindAddr), sizeof bindAddr, port, reuse) != 0) return -1;
  if (!join) return 0;
  ipv6_mreq req{};
  req.ipv6mr_multiaddr = group.sin6_addr;
  req.ipv6mr_interface = 0;
  if (::setsockopt(m_handle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &req, sizeof req) != 0) {
    NF_LOG_OBJ(NetLogError, "%s : IPV6_JOIN_GROUP failed, %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  m_group = std::make_unique<CSockAddrIPv6>(group);
  return 0;
}

int CSockDgram::Send(const char* bytes, int length, const CSockAddr* remote) {
  if (bytes == nullptr || length <= 0) {
    NF_LOG_OBJ(NetLogError, "%s : send to failed! Invalid parameter: buf:%p, len:%u \n", __func__,
               (const void*)bytes, static_cast<unsigned>(length));
    return -1;
  }
  if (remote == nullptr) remote = m_remote.get();
  if (remote == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s : send to failed! remote is null \n", __func__);
    return -1;
  }
  if (!remote->IsValid()) {
    NF_LOG_OBJ(NetLogError, "%s : send to failed! remote is invalid \n", __func__);
    return -1;
  }
  sockaddr_storage ss{};
  remote->GetAddr(reinterpret_cast<sockaddr*>(&ss));
  ssize_t n = ::sendto(m_handle, bytes, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&ss),
                       remote->GetAddrLen());
  if (n >= 0) return static_cast<int>(n);
  if (wouldBlock(errno)) return 0;
  NF_LOG_OBJ(NetLogError, "%s : send to failed! %s\n", __func__, SockErrorText().c_str());
  return -1;
}

int CSockDgram::Recv(char* buffer, int size, CSockAddr* remote) {
  if (buffer == nullptr || size <= 0) {
    NF_LOG_OBJ(NetLogError, "%s : recv failed! invalid parameter: buf:%p, len:%u \n", __func__, (const void*)buffer,
               static_cast<unsigned>(size));
    return -1;
  }
  if (remote) {
    int t = remote->GetType();
    if (t != SOCKADDR_TYPE_IPV4 && t != SOCKADDR_TYPE_IPV6 && t != SOCKADDR_TYPE_STORAGE) {
      NF_LOG_OBJ(NetLogError, "%s : recv failed! invalid parameter,remote type:%u \n", __func__,
                 static_cast<unsigned>(t));
      return -1;
    }
  }
  sockaddr_storage ss{};
  iovec iov{buffer, static_cast<size_t>(size)};
  msghdr msg{};
  msg.msg_name = &ss;
  msg.msg_namelen = sizeof ss;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n = ::recvmsg(m_handle, &msg, 0);
  if (n < 0) {
    if (wouldBlock(errno)) return 0;
    NF_LOG_OBJ(NetLogError, "%s : recv from failed! %s\n", __func__, SockErrorText().c_str());
    return -1;
  }
  if (msg.msg_flags & MSG_TRUNC) {
    NF_LOG_OBJ(NetLogError, "%s : recv from failed! %s\n", __func__, FormatSysError(EMSGSIZE));
    return -1;
  }
  if (n > 0 && remote) {
    if (remote->GetType() == SOCKADDR_TYPE_IPV4 && ss.ss_family != AF_INET)
      NF_LOG_OBJ(NetLogError, "%s : a ipv6 address can not put into CSockAddrIPv4!\n", __func__);
    else
      SockAddrFill(*remote, reinterpret_cast<sockaddr*>(&ss));
  }
  return static_cast<int>(n);
}

}  // namespace NetFramework
}  // namespace Zolva
