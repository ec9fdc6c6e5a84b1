#include "netframework/SockAddrStorage.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"

namespace Zolva {
namespace NetFramework {

CSockAddrStorage::CSockAddrStorage() : CSockAddr(SOCKADDR_TYPE_STORAGE), m_state(0), m_family(0), m_port(0) {
  memset(m_text, 0, sizeof m_text);
  memset(&m_in6, 0, sizeof m_in6);
  memset(&m_in4, 0, sizeof m_in4);
}

CSockAddrStorage::CSockAddrStorage(const CSockAddrStorage& other) = default;
CSockAddrStorage& CSockAddrStorage::operator=(const CSockAddrStorage& other) = default;
CSockAddrStorage::~CSockAddrStorage() = default;

struct sockaddr* CSockAddrStorage::GetAddr(struct sockaddr* out) const {
  if (out == nullptr) return nullptr;
  if (m_family == 1) {
    memcpy(out, &m_in4, sizeof m_in4);
    return out;
  }
  if (m_family == 2) {
    memcpy(out, &m_in6, sizeof m_in6);
    return out;
  }
  return nullptr;
}

int CSockAddrStorage::GetAddrLen() const {
  if (m_family == 1) return sizeof(sockaddr_in);
  if (m_family == 2) return sizeof(sockaddr_in6);
  return 0;
}

bool CSockAddrStorage::IsValid() const { return (m_family == 1 || m_family == 2) && m_port != 0 && m_text[0] != '\0'; }

int CSockAddrStorage::GetRealType() const { return IsValid() ? m_family : 0; }

uint16_t CSockAddrStorage::GetPort() const { return IsValid() ? m_port : 0; }

int CSockAddrStorage::SetIp(const char* text) {
  if (text == nullptr) return -1;
  strncpy(m_text, text, sizeof m_text - 1);
  m_text[sizeof m_text - 1] = '\0';
  m_family = strchr(m_text, ':') ? 2 : 0;

  CSockAddrIPv4 v4;
  bool v4ok = v4.SetIp(m_text) == 0;
  if (m_family == 0 && v4ok) {
    m_state = 1;
    m_family = 1;
    v4.GetAddr(m_in4);
    m_in4.sin_family = AF_INET;
    m_in4.sin_port = htons(m_port);
    return 0;
  }
  CSockAddrIPv6 v6;
  if (v6.SetIp(m_text) != 0) {
    // A failed parse leaves nothing usable behind, so the address reads as invalid.
    m_state = 0;
    m_family = 0;
    return -1;
  }
  m_in6 = v6.Raw();
  m_in6.sin6_family = AF_INET6;
  m_in6.sin6_port = htons(m_port);
  if (m_family == 0 || !v4ok) {
    m_family = 2;
    m_state = 2;
  } else {
    // An IPv4-mapped IPv6 text: both forms hold the address.
    m_state = 1;
    v4.GetAddr(m_in4);
    m_in4.sin_family = AF_INET;
    m_in4.sin_port = htons(m_port);
  }
  return 0;
}

int CSockAddrStorage::SetPort(uint16_t port) {
  m_port = port;
  // Both forms carry the port, so a mapped text (kind 2, state 1) keeps it
  // whichever form GetAddr hands out.
  if (m_state != 0) {
    m_in4.sin_port = htons(port);
    m_in6.sin6_port = htons(port);
  }
  return 0;
}

int CSockAddrStorage::SetAddr(const char* text, uint16_t port) {
  if (SetIp(text) != 0) return -1;
  return SetPort(port);
}

int CSockAddrStorage::SetAddr(const struct sockaddr* a) {
  if (a == nullptr) return -1;
  if (a->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    m_port = ntohs(in->sin_port);
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return -1;
    return SetAddr(text, m_port);
  }
  if (a->sa_family == AF_INET6) {
    m_port = ntohs(reinterpret_cast<const sockaddr_in6*>(a)->sin6_port);
    char host[128];
    if (getnameinfo(a, sizeof(sockaddr_in6), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return -1;
    return SetAddr(host, m_port);
  }
  return -1;
}

char* CSockAddrStorage::GetIpStr(char* buffer, uint32_t length) const {
  if (buffer == nullptr || m_state == 0 || strlen(m_text) >= length) return nullptr;
  memcpy(buffer, m_text, strlen(m_text) + 1);
  return buffer;
}

}  // namespace NetFramework
}  // namespace Zolva
