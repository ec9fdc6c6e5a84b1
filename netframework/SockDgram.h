// UDP socket over IPv4 or IPv6. Opening it with a multicast group address binds
// the wildcard address on the group's port and joins the group.
#pragma once

#include <memory>

#include "netframework/Sock.h"

struct sockaddr;

namespace Zolva {
namespace NetFramework {

class CSockAddr;

class CSockDgram : public CSock {
 public:
  CSockDgram();
  ~CSockDgram() override;

  // No local address gives an unbound socket (reuse must then be false).
  int Open(const CSockAddr* local, bool reuseAddress);
  int Open(const CSockAddr* local) { return Open(local, false); }

  // One datagram to remote, or to the default remote; count, 0 when it would
  // block, -1 on failure.
  int Send(const char* bytes, int length, const CSockAddr* remote = nullptr);
  // One datagram; -1 also when it did not fit into size bytes (the rest of an
  // oversize datagram is lost, so a partial result would be corrupt data).
  int Recv(char* buffer, int size, CSockAddr* remote = nullptr);

  // Destination of a send that names none; the socket keeps its own copy.
  void SetDefaultRemote(const CSockAddr* remote);
  // The group joined by the last Open, or null.
  const CSockAddr* GetGroupAddr() const { return m_group.get(); }

 private:
  // Sets SO_REUSEADDR when asked (and a port is given) and binds; logs and
  // answers -1 on failure.
  int bindLocal(const ::sockaddr* address, unsigned addressLength, uint16_t port, bool reuse);
  std::unique_ptr<CSockAddr> m_remote;
  std::unique_ptr<CSockAddr> m_group;
  bool m_ipv4;
};

// Session-ticket key material, generated once per process.
class CSslDgram {
 public:
  static int Init();
};

}  // namespace NetFramework
}  // namespace Zolva
