#include "netframework/SockAddrIPv4.h"

#include <arpa/inet.h>
#include <string.h>
#include <sys/socket.h>

#include "netframework/GetHostByName.h"
#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

CSockAddrIPv4::CSockAddrIPv4() : CSockAddr(SOCKADDR_TYPE_IPV4) { memset(&m_addrin, 0, sizeof m_addrin); }

CSockAddrIPv4::CSockAddrIPv4(const sockaddr_in& a) : CSockAddr(SOCKADDR_TYPE_IPV4), m_addrin(a) {}

CSockAddrIPv4::CSockAddrIPv4(const char* ip, uint16_t port) : CSockAddr(SOCKADDR_TYPE_IPV4) {
  memset(&m_addrin, 0, sizeof m_addrin);
  if (SetIp(ip) == 0) SetPort(port);
}

CSockAddrIPv4::CSockAddrIPv4(const CSockAddrIPv4& other) : CSockAddr(SOCKADDR_TYPE_IPV4) {
  memset(&m_addrin, 0, sizeof m_addrin);
  m_addrin.sin_family = AF_INET;
  m_addrin.sin_addr = other.m_addrin.sin_addr;
  m_addrin.sin_port = other.m_addrin.sin_port;
}

CSockAddrIPv4& CSockAddrIPv4::operator=(const CSockAddrIPv4& other) {
  if (this != &other) {
    memset(&m_addrin, 0, sizeof m_addrin);
    m_addrin.sin_family = AF_INET;
    m_addrin.sin_addr = other.m_addrin.sin_addr;
    m_addrin.sin_port = other.m_addrin.sin_port;
  }
  return *this;
}

CSockAddrIPv4::~CSockAddrIPv4() = default;

struct sockaddr* CSockAddrIPv4::GetAddr(struct sockaddr* out) const {
  if (out == nullptr) return nullptr;
  memcpy(out, &m_addrin, sizeof m_addrin);
  return out;
}

sockaddr_in* CSockAddrIPv4::GetAddr(sockaddr_in& out) const {
  out = m_addrin;
  return &out;
}

bool CSockAddrIPv4::IsValid() const {
  if (m_addrin.sin_addr.s_addr == INADDR_NONE && m_addrin.sin_port == 0) {
    NF_LOG_OBJ(NetLogError, "%s :Invalid addr, m_addrin.sin_port:%u \n", __func__, 0u);
    return false;
  }
  return true;
}

int CSockAddrIPv4::SetAddr(const sockaddr_in& a) {
  memset(&m_addrin, 0, sizeof m_addrin);
  m_type = SOCKADDR_TYPE_IPV4;
  m_addrin = a;
  return 0;
}

int CSockAddrIPv4::SetAddr(const char* ip, uint16_t port) {
  m_type = SOCKADDR_TYPE_IPV4;
  if (SetIp(ip) != 0) return -1;
  return SetPort(port);
}

int CSockAddrIPv4::SetIp(uint32_t hostOrder) {
  m_addrin.sin_family = AF_INET;
  m_addrin.sin_addr.s_addr = htonl(hostOrder);
  return 0;
}

int CSockAddrIPv4::SetIp(const char* text) {
  in_addr a{};
  if (text == nullptr || text[0] == '\0') {
    a.s_addr = INADDR_ANY;
  } else {
    in6_addr a6{};
    if (inet_pton(AF_INET6, text, &a6) == 1) {
      if (!IN6_IS_ADDR_V4MAPPED(&a6)) return -1;
      memcpy(&a.s_addr, &a6.s6_addr[12], 4);
    } else if (inet_pton(AF_INET, text, &a) != 1) {
      sockaddr_in tmp{};
      if (!CGetHostByName::GetAddressInfo(text, AF_INET, reinterpret_cast<sockaddr*>(&tmp), sizeof tmp, 2000))
        return -1;
      a = tmp.sin_addr;
    }
  }
  m_addrin.sin_family = AF_INET;
  m_addrin.sin_addr = a;
  return 0;
}

int CSockAddrIPv4::SetPort(uint16_t port) {
  m_addrin.sin_port = htons(port);
  return 0;
}

uint16_t CSockAddrIPv4::GetPort() const { return ntohs(m_addrin.sin_port); }

uint32_t CSockAddrIPv4::GetIp() const { return ntohl(m_addrin.sin_addr.s_addr); }

char* CSockAddrIPv4::GetIpStr(char* buffer, unsigned length) const {
  if (buffer == nullptr || length < 7) return nullptr;
  char text[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &m_addrin.sin_addr, text, sizeof text) == nullptr) return nullptr;
  strncpy(buffer, text, length);
  buffer[length - 1] = '\0';
  return buffer;
}

bool CSockAddrIPv4::IsReservedPort() const {
  if (m_type != SOCKADDR_TYPE_IPV4) return false;
  static const uint16_t kPorts[] = {1900, 3800, 5000, 5050, 9999, 37776, 37777, 37778, 39999};
  uint16_t p = GetPort();
  if (p <= 1024) return true;
  for (uint16_t k : kPorts)
    if (p == k) return true;
  return (p >= 37780 && p <= 37880) || (p >= 8090 && p <= 8121);
}

}  // namespace NetFramework
}  // namespace Zolva
