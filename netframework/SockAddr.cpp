#include "netframework/SockAddr.h"

#include <sys/socket.h>

#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockAddrStorage.h"

namespace Zolva {
namespace NetFramework {

CSockAddr::~CSockAddr() = default;

int SockAddrRealType(const CSockAddr& addr) {
  switch (addr.GetType()) {
    case SOCKADDR_TYPE_IPV4:
    case SOCKADDR_TYPE_IPV6:
      return addr.GetType();
    case SOCKADDR_TYPE_STORAGE: {
      const auto* s = dynamic_cast<const CSockAddrStorage*>(&addr);
      return s ? s->GetRealType() : 0;
    }
    default:
      return 0;
  }
}

int SockAddrFill(CSockAddr& dst, const struct sockaddr* sa) {
  if (sa == nullptr) return -1;
  if (sa->sa_family == AF_INET) {
    if (auto* v4 = dynamic_cast<CSockAddrIPv4*>(&dst)) return v4->SetAddr(*reinterpret_cast<const sockaddr_in*>(sa));
  } else if (sa->sa_family == AF_INET6) {
    if (auto* v6 = dynamic_cast<CSockAddrIPv6*>(&dst)) return v6->SetAddr(sa);
  }
  if (auto* st = dynamic_cast<CSockAddrStorage*>(&dst)) return st->SetAddr(sa);
  return -1;
}

}  // namespace NetFramework
}  // namespace Zolva
