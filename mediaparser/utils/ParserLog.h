// Log lines of the parsing library: "[file:line] tid:N, message", module
// "Unknown". A log line never stops a parse.
#pragma once

namespace Zolva {
namespace StreamParser {

enum ParserLogLevel { kLogError = 2, kLogWarn = 3, kLogInfo = 4, kLogDebug = 6 };

int parserThreadId();

void parserLog(int level, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Receives every formatted line as well (tests watch the parsers' warnings).
using ParserLogSink = void (*)(int level, const char* text);
void setParserLogSink(ParserLogSink sink);

} // namespace StreamParser
} // namespace Zolva

#define SP_LOG(level, fmt, ...)                                                          \
    ::Zolva::StreamParser::parserLog(level, __FILE__, __func__, __LINE__, "[%s:%d] tid:%d, " fmt, \
                                     __FILE__, __LINE__, ::Zolva::StreamParser::parserThreadId(), \
                                     ##__VA_ARGS__)
