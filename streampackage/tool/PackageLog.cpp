#include "streampackage/tool/PackageLog.h"

#include <cstdarg>
#include <cstdio>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace StreamPackage {

void packageLog(int level, const char* file, const char* function, int line, const char* format,
                ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Infra::printLogAt(level, "Unknown", file, function, line, "Unknown", "[%s:%d] tid:%d, %s",
                      file, line, Infra::printThreadId(), text);
}

}  // namespace StreamPackage
}  // namespace Zolva
