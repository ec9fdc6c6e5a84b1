// IPv6 socket address (family, port in network order, flow, address, scope).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "netframework/SockAddr.h"

namespace Zolva {
namespace NetFramework {

class CSockAddrIPv6 : public CSockAddr {
 public:
  CSockAddrIPv6();
  explicit CSockAddrIPv6(const sockaddr_in6& a);
  CSockAddrIPv6(const char* ip, uint16_t port);
  CSockAddrIPv6(const CSockAddrIPv6& other);
  CSockAddrIPv6& operator=(const CSockAddrIPv6& other);
  ~CSockAddrIPv6() override;

  struct sockaddr* GetAddr(struct sockaddr* out) const override;
  int GetAddrLen() const override { return sizeof(sockaddr_in6); }
  // True when the port is not 0 and the address is not all zero.
  bool IsValid() const override;

  // -1 (and a log line) unless a is an AF_INET6 address; keeps the old value then.
  int SetAddr(const struct sockaddr* a);
  int SetAddr(const sockaddr_in6& a) { return SetAddr(reinterpret_cast<const struct sockaddr*>(&a)); }
  int SetAddr(const char* ip, uint16_t port);
  // Numeric IPv6 text (with "[addr]:port" and "%scope" forms), a host name, or
  // an IPv4 text or name, which becomes ::ffff:a.b.c.d.
  int SetIp(const char* text);
  int SetPort(uint16_t port);
  uint16_t GetPort() const;
  // "addr" when the port is 0, else "[addr]:port"; null for a null buffer or
  // a length of 16 or less, or when the text does not fit.
  char* GetIpStr(char* buffer, uint32_t length) const;

  const sockaddr_in6& Raw() const { return m_addr; }

 private:
  sockaddr_in6 m_addr;
};

}  // namespace NetFramework
}  // namespace Zolva
