// Turns a host name or address text into a platform socket address. Holds no
// state; any thread may call it at the same time as others.
#pragma once

struct sockaddr;

namespace Zolva {
namespace NetFramework {

class CGetHostByName {
 public:
  // Process-lifetime object kept for callers that go through an instance;
  // release() does nothing, the object is never deleted under another thread.
  static CGetHostByName* instance();
  static void release();

  // family AF_INET6 fills a sockaddr_in6 (IPv4-only names as ::ffff:a.b.c.d),
  // any other family a sockaddr_in; only the address is written, the port is
  // kept. A name lookup gives up after timeoutMs (no limit when <= 0).
  static bool GetAddressInfo(const char* text, int family, struct sockaddr* out, int outLen, int timeoutMs);
};

}  // namespace NetFramework
}  // namespace Zolva
