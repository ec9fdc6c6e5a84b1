#include "netframework/NetLog.h"

#include <cstdio>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace NetFramework {

void netLog(int level, const char* file, const char* func, int line, const char* fmt, ...) {
  if (level > Infra::getPrintLevel()) return;
  char buf[8192];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  Infra::printLog(level, "Unknown", file, func, line, "Unknown", "%s", buf);
}

int netTid() { return Infra::CThread::getCurrentThreadID(); }

void netAssertFailed(const char* expr, const char* func, const char* file, int line) {
  Infra::assertFailed(expr, func, file, line);
}

}  // namespace NetFramework
}  // namespace Zolva
