// Generic address: accepts an IPv4 or IPv6 text (or name) and remembers the text.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "netframework/SockAddr.h"

namespace Zolva {
namespace NetFramework {

class CSockAddrStorage : public CSockAddr {
 public:
  CSockAddrStorage();
  CSockAddrStorage(const CSockAddrStorage& other);
  CSockAddrStorage& operator=(const CSockAddrStorage& other);
  ~CSockAddrStorage() override;

  struct sockaddr* GetAddr(struct sockaddr* out) const override;
  int GetAddrLen() const override;
  bool IsValid() const override;

  // 1 IPv4, 2 IPv6 when valid, else 0.
  int GetRealType() const;
  uint16_t GetPort() const;
  int SetIp(const char* text);
  int SetPort(uint16_t port);
  int SetAddr(const char* text, uint16_t port);
  int SetAddr(const struct sockaddr* a);
  // The stored text; null when there is none or it needs length bytes or more.
  char* GetIpStr(char* buffer, uint32_t length) const;

 private:
  int m_state;   // 0 nothing parsed, 1 IPv4 address valid, 2 IPv6 address valid
  int m_family;  // 1 IPv4, 2 IPv6, 0 before a parse
  char m_text[128];
  uint16_t m_port;
  sockaddr_in6 m_in6;
  sockaddr_in m_in4;
};

}  // namespace NetFramework
}  // namespace Zolva
