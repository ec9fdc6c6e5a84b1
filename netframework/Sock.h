// Base of every socket class: owns one descriptor and its blocking mode. The
// reactor also uses a bare CSock to carry a timer id (a negative handle, which
// is never closed). Not locked: one thread uses a socket at a time.
#pragma once

#include <string>

namespace Zolva {
namespace NetFramework {

class CSockAddr;

class CSock {
 public:
  enum {
    SOCK_KIND_STREAM = 1,
    SOCK_KIND_DGRAM = 2,
    SOCK_KIND_SSL = 3,
    SOCK_KIND_THROTTLED = 4,
    SOCK_KIND_ACCEPTOR = 5,
    SOCK_KIND_PLAIN = 6,
  };

  CSock();
  // Takes the handle as it is; no option is applied.
  CSock(int handle, int kind);
  virtual ~CSock();

  CSock(const CSock&) = delete;
  CSock& operator=(const CSock&) = delete;

  int GetType() const { return m_type; }
  bool IsValid() const { return m_handle != -1; }
  int GetHandle() const { return m_handle; }

  // -1 for a socket without a descriptor; the handle is forgotten in any case.
  // Virtual so that a TLS stream ends its session before the descriptor goes.
  virtual int Close();
  // Hands the descriptor over without closing it.
  int Detach();
  // -1 when a handle is held already. A descriptor (>= 0) gets the stored
  // blocking mode, so an attached socket becomes non-blocking by default.
  int Attach(int handle);
  // Stores the mode and applies it when it changes; -1 when applying failed.
  int SetBlockOpt(bool blocking);
  int set_block_opt();

  int GetLocalAddr(CSockAddr& address);
  int GetRemoteAddr(CSockAddr& address);

 protected:
  int m_handle;
  int m_type;
  bool m_blocking;
};

// Text of the calling thread's last socket error (errno), put into out.
std::string& FormatSockError(std::string& out);
// Text of an error code, in a per-thread buffer valid until the thread's next call.
const char* FormatSysError(int code);

// Text of the last socket error as a temporary, for log arguments.
inline std::string SockErrorText() {
  std::string s;
  return FormatSockError(s);
}

}  // namespace NetFramework
}  // namespace Zolva
