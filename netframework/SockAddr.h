// Base of the socket-address kinds (IPv4, IPv6, storage). Address objects are
// plain values owned by whoever makes them; they are not shared between threads.
#pragma once

struct sockaddr;

namespace Zolva {
namespace NetFramework {

enum {
  SOCKADDR_TYPE_IPV4 = 1,
  SOCKADDR_TYPE_IPV6 = 2,
  SOCKADDR_TYPE_STORAGE = 3,
};

class CSockAddr {
 public:
  virtual ~CSockAddr();

  // Copies the platform socket address into out, which has room for a
  // sockaddr_storage, and returns out; null when there is no address.
  virtual struct sockaddr* GetAddr(struct sockaddr* out) const = 0;
  // Length of what GetAddr copies, in bytes.
  virtual int GetAddrLen() const = 0;
  virtual bool IsValid() const = 0;

  int GetType() const { return m_type; }

 protected:
  explicit CSockAddr(int type) : m_type(type) {}
  CSockAddr(const CSockAddr&) = default;
  CSockAddr& operator=(const CSockAddr&) = default;

  int m_type;
};

// The family kind behind an address (1 IPv4, 2 IPv6), looking through a storage
// address; 0 when a storage address holds nothing valid.
int SockAddrRealType(const CSockAddr& addr);

// Puts a platform socket address into an address object of a matching kind:
// IPv4 objects take AF_INET, IPv6 objects AF_INET6, storage objects either.
// -1 when the kinds do not match or the family is unknown.
int SockAddrFill(CSockAddr& dst, const struct sockaddr* sa);

}  // namespace NetFramework
}  // namespace Zolva
