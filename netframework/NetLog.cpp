#include "netframework/NetLog.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Zolva {
namespace NetFramework {

// TEMPORARY until the infra print facility lands: plain stderr output.
void netLog(int level, const char* file, const char* func, int line, const char* fmt, ...) {
  if (level > 3) return;
  char buf[8192];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  fputs(buf, stderr);
}

int netTid() { return static_cast<int>(gettid()); }

void netAssertFailed(const char* expr, const char* func, const char* file, int line) {
  fprintf(stderr, "***** Internal Program Error - assertion (%s) failed in %s: %s(%ld)\n", expr, func, file,
          static_cast<long>(line));
  abort();
}

}  // namespace NetFramework
}  // namespace Zolva
