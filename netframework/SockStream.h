// TCP stream socket. Non-blocking unless its owner asks otherwise: sends and
// receives that would block report 0 and the owner waits for readiness.
#pragma once

#include <cstdint>

#include "netframework/Sock.h"

struct iovec;

namespace Zolva {
namespace NetFramework {

class CSockAddr;

class CSockStream : public CSock {
 public:
  CSockStream();
  ~CSockStream() override;

  // Starts a connect; 0 when it completed or is in progress (the socket turns
  // writable when it ends, GetConnectStatus tells the outcome), -1 on failure.
  int Connect(const CSockAddr& remote, const CSockAddr* local = nullptr);
  // 0 when connected, -2 when the connect failed.
  int GetConnectStatus();
  int SetSockSendBuf(int bytes);
  int SetSockKeepAlive(bool on);
  int SetSockNoDelay(bool on);

  // Count sent (possibly short), 0 when it would block, -1 on failure.
  int Send(const char* bytes, uint32_t length);
  int WriteV(const struct iovec* items, int count);
  // Count received, 0 when nothing is there, -1 on failure or after the
  // peer's orderly close (errno then reads ECONNRESET).
  int Recv(char* buffer, int size);
};

}  // namespace NetFramework
}  // namespace Zolva
