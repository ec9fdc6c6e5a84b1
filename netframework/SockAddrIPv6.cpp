#include "netframework/SockAddrIPv6.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <string>

#include "netframework/GetHostByName.h"
#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

namespace {

// Numeric IPv6 text, "addr", "addr%scope" or "[addr%scope]:port"; the parse
// replaces the whole socket address, so a text without a port gives port 0.
bool parseNumericIPv6(const char* text, sockaddr_in6& out) {
  if (text == nullptr) return false;
  std::string host(text);
  unsigned long port = 0;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return false;
    std::string rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest[0] != ':' || rest.size() < 2) return false;
      char* end = nullptr;
      port = strtoul(rest.c_str() + 1, &end, 10);
      if (*end != '\0' || port > 65535) return false;
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return false;
  bool ok = false;
  if (res && res->ai_family == AF_INET6 && res->ai_addrlen >= sizeof(sockaddr_in6)) {
    memcpy(&out, res->ai_addr, sizeof out);
    out.sin6_port = htons(static_cast<uint16_t>(port));
    ok = true;
  }
  freeaddrinfo(res);
  return ok;
}

}  // namespace

CSockAddrIPv6::CSockAddrIPv6() : CSockAddr(SOCKADDR_TYPE_IPV6) { memset(&m_addr, 0, sizeof m_addr); }

CSockAddrIPv6::CSockAddrIPv6(const sockaddr_in6& a) : CSockAddrIPv6() { SetAddr(a); }

CSockAddrIPv6::CSockAddrIPv6(const char* ip, uint16_t port) : CSockAddrIPv6() {
  if (SetAddr(ip, port) != 0) memset(&m_addr, 0, sizeof m_addr);
}

CSockAddrIPv6::CSockAddrIPv6(const CSockAddrIPv6& other) : CSockAddr(SOCKADDR_TYPE_IPV6), m_addr(other.m_addr) {}

CSockAddrIPv6& CSockAddrIPv6::operator=(const CSockAddrIPv6& other) {
  m_addr = other.m_addr;
  return *this;
}

CSockAddrIPv6::~CSockAddrIPv6() = default;

struct sockaddr* CSockAddrIPv6::GetAddr(struct sockaddr* out) const {
  if (out == nullptr) return nullptr;
  memcpy(out, &m_addr, sizeof m_addr);
  return out;
}

bool CSockAddrIPv6::IsValid() const {
  static const in6_addr zero{};
  if (m_addr.sin6_port != 0 && memcmp(&m_addr.sin6_addr, &zero, sizeof zero) != 0) return true;
  NF_LOG_OBJ(NetLogError, "%s :Invalid addr: m_addr.sin6_port:%u \n", __func__, static_cast<unsigned>(m_addr.sin6_port));
  return false;
}

int CSockAddrIPv6::SetAddr(const struct sockaddr* a) {
  if (a == nullptr || a->sa_family != AF_INET6) {
    NF_LOG_OBJ(NetLogError, "%s : SetAddr failed! \n", __func__);
    return -1;
  }
  memcpy(&m_addr, a, sizeof m_addr);
  return 0;
}

int CSockAddrIPv6::SetAddr(const char* ip, uint16_t port) {
  memset(&m_addr, 0, sizeof m_addr);
  if (SetIp(ip) != 0) return -1;
  m_addr.sin6_family = AF_INET6;
  m_addr.sin6_port = htons(port);
  return 0;
}

int CSockAddrIPv6::SetIp(const char* text) {
  if (text == nullptr) return -1;
  sockaddr_in6 parsed{};
  if (parseNumericIPv6(text, parsed)) {
    m_addr = parsed;
    return 0;
  }
  uint16_t port = m_addr.sin6_port;
  sockaddr_in6 tmp = m_addr;
  if (CGetHostByName::GetAddressInfo(text, AF_INET6, reinterpret_cast<sockaddr*>(&tmp), sizeof tmp, 2000)) {
    m_addr = tmp;
    m_addr.sin6_port = port;
    return 0;
  }
  sockaddr_in v4{};
  if (CGetHostByName::GetAddressInfo(text, AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4, 2000)) {
    m_addr.sin6_family = AF_INET6;
    m_addr.sin6_addr.s6_addr[10] = 0xFF;
    m_addr.sin6_addr.s6_addr[11] = 0xFF;
    memcpy(&m_addr.sin6_addr.s6_addr[12], &v4.sin_addr.s_addr, 4);
    m_addr.sin6_port = port;
    return 0;
  }
  return -1;
}

int CSockAddrIPv6::SetPort(uint16_t port) {
  m_addr.sin6_family = AF_INET6;
  m_addr.sin6_port = htons(port);
  return 0;
}

uint16_t CSockAddrIPv6::GetPort() const { return ntohs(m_addr.sin6_port); }

char* CSockAddrIPv6::GetIpStr(char* buffer, uint32_t length) const {
  if (buffer == nullptr || length <= 16) return nullptr;
  char host[NI_MAXHOST];
  sockaddr_in6 a = m_addr;
  a.sin6_family = AF_INET6;
  int code = getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  if (code != 0) {
    NF_LOG_OBJ(NetLogError, "WSAAddressToString error:%s\n", gai_strerror(code));
    return nullptr;
  }
  int n = GetPort() == 0 ? snprintf(buffer, length, "%s", host) : snprintf(buffer, length, "[%s]:%u", host, GetPort());
  if (n < 0 || static_cast<uint32_t>(n) >= length) return nullptr;
  return buffer;
}

}  // namespace NetFramework
}  // namespace Zolva
