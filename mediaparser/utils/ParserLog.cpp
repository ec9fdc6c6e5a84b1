#include "mediaparser/utils/ParserLog.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Zolva {
namespace StreamParser {

namespace {
std::atomic<ParserLogSink> g_sink{nullptr};
}

int parserThreadId()
{
    return int(gettid());
}

void setParserLogSink(ParserLogSink sink)
{
    g_sink.store(sink);
}

void parserLog(int level, const char* file, const char* function, int line, const char* format, ...)
{
    ParserLogSink sink = g_sink.load();
    if (!sink)
        return;
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    sink(level, text);
}

} // namespace StreamParser
} // namespace Zolva
