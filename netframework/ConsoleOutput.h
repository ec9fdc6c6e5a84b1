// Console output of the network framework: formatted text goes to the current
// console session of the console daemon, through the session's stream
// sender. Without a daemon (the normal case) output is dropped at once.
#pragma once

#include <cstdint>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace NetFramework {

class CStreamSender;

class CR3ConsoleSession {
 public:
  explicit CR3ConsoleSession(CStreamSender* sender = nullptr) : m_sender(sender) {}
  virtual ~CR3ConsoleSession() = default;
  void SetSender(CStreamSender* sender);
  // Put result of the sender; 0 without one.
  virtual int Send(const char* bytes, uint32_t length);

 private:
  Infra::CMutex m_mutex;
  CStreamSender* m_sender;  // not owned
};

class CR3Daemon {
 public:
  // The process's daemon, or null (no daemon is created by the program).
  static CR3Daemon* Current();
  static void SetCurrent(CR3Daemon* daemon);

  void SetSession(CR3ConsoleSession* session) { m_session = session; }
  CR3ConsoleSession* Session() const { return m_session; }
  // Sends text with every line end as CR LF, in chunks of about 4 KiB;
  // 0, or -1 when the session refused a chunk.
  int Output(const char* text);

 private:
  CR3ConsoleSession* m_session = nullptr;  // not owned
};

void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace NetFramework
}  // namespace Zolva
