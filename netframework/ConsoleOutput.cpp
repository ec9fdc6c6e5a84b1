#include "netframework/ConsoleOutput.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "netframework/StreamSender.h"

namespace Zolva {
namespace NetFramework {

namespace {
std::atomic<CR3Daemon*> g_daemon{nullptr};
}

void CR3ConsoleSession::SetSender(CStreamSender* sender) {
  Infra::CGuard g(m_mutex);
  m_sender = sender;
}

int CR3ConsoleSession::Send(const char* bytes, uint32_t length) {
  Infra::CGuard g(m_mutex);
  return m_sender ? m_sender->Put(bytes, length) : 0;
}

CR3Daemon* CR3Daemon::Current() { return g_daemon.load(); }
void CR3Daemon::SetCurrent(CR3Daemon* daemon) { g_daemon = daemon; }

int CR3Daemon::Output(const char* text) {
  CR3ConsoleSession* s = m_session;
  if (s == nullptr || text == nullptr || text[0] == '\0') return 0;
  std::string chunk;
  chunk.reserve(4098);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' || *p == '\r') chunk += "\r\n";
    else chunk += *p;
    if (chunk.size() >= 4096 || p[1] == '\0') {
      if (s->Send(chunk.data(), static_cast<uint32_t>(chunk.size())) != 0) return -1;
      chunk.clear();
    }
  }
  return 0;
}

void ConsolePrintf(const char* format, ...) {
  CR3Daemon* d = CR3Daemon::Current();
  if (d == nullptr) return;
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n <= 0 || n >= static_cast<int>(sizeof buf)) return;
  d->Output(buf);
}

}  // namespace NetFramework
}  // namespace Zolva
