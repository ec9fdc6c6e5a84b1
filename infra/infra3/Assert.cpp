#include "infra/infra3/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace Infra {

void assertFailed(const char* expression, const char* function, const char* file, int line)
{
    std::fprintf(stderr, "***** Internal Program Error - assertion (%s) failed in %s: %s(%ld)\n",
                 expression, function, file, static_cast<long>(line));
    std::fflush(stderr);
    customAbort();
}

void assertFailedMsg(const char* expression, const char* message, const char* function,
                     const char* file, int line)
{
    std::fprintf(stderr,
                 "***** Internal Program Error - assertion (%s) failed in %s: %s(%ld): %s\n",
                 expression, function, file, static_cast<long>(line),
                 message != nullptr ? message : "");
    std::fflush(stderr);
    customAbort();
}

void customAbort()
{
    printLog(printLevelInfo, "Unknown", __FILE__, "Zolva::Infra::customAbort", __LINE__, "Unknown",
             "custom_abort, line : %d\n", __LINE__);
    std::fflush(stdout);
    // SIGABRT reaches the crash-report handler when one is installed.
    std::abort();
}

} // namespace Infra
} // namespace Zolva
