// IPv4 socket address (family, port and address in network order).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "netframework/SockAddr.h"

namespace Zolva {
namespace NetFramework {

class CSockAddrIPv4 : public CSockAddr {
 public:
  CSockAddrIPv4();
  explicit CSockAddrIPv4(const sockaddr_in& a);
  // Port is set only when the text parses or resolves.
  CSockAddrIPv4(const char* ip, uint16_t port);
  CSockAddrIPv4(const CSockAddrIPv4& other);
  CSockAddrIPv4& operator=(const CSockAddrIPv4& other);
  ~CSockAddrIPv4() override;

  struct sockaddr* GetAddr(struct sockaddr* out) const override;
  sockaddr_in* GetAddr(sockaddr_in& out) const;
  int GetAddrLen() const override { return sizeof(sockaddr_in); }
  // False only for 255.255.255.255 with port 0.
  bool IsValid() const override;

  int SetAddr(const sockaddr_in& a);
  int SetAddr(const char* ip, uint16_t port);
  int SetIp(uint32_t hostOrder);
  // Numeric IPv4, IPv4-mapped IPv6 (::ffff:a.b.c.d) or a host name; null or
  // empty gives 0.0.0.0. -1 leaves the address unchanged.
  int SetIp(const char* text);
  int SetPort(uint16_t port);
  uint16_t GetPort() const;
  uint32_t GetIp() const;
  // Dotted text cut to length - 1 characters; null for a null buffer or length < 7.
  char* GetIpStr(char* buffer, unsigned length) const;

  // Ports the device keeps for itself (DVRIP configuration checks).
  bool IsReservedPort() const;

 private:
  sockaddr_in m_addrin;
};

}  // namespace NetFramework
}  // namespace Zolva
