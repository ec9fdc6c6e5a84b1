// The process-wide print facility: one message per call, prefixed with time,
// module, version, level, source position and thread id when it starts a
// line, written to standard output and handed to the attached listeners.
// A message prints only when its level is at most the print level (3 at
// start). Every module logs through ZOLVA_PRINT or, in the base libraries,
// INFRA_LOG:
//     ZOLVA_PRINT(printLevelWarn, "NetFramework", "1.0", "bad frame %d\n", n);
//     INFRA_LOG(printLevelError, this, "create thread failed,errno=%d\n", errno);
// INFRA_LOG prefixes "[file:line] this:%p tid:%d, " and uses module and
// version "Unknown".
#pragma once

#include "infra/infra3/Function.h"

namespace Zolva {
namespace Infra {

enum {
    printLevelFatal = 1,
    printLevelError = 2,
    printLevelWarn = 3,
    printLevelInfo = 4,
    printLevelTrace = 5,
    printLevelDebug = 6,
};

using PrintListener = TFunction1<bool, const char*>;

void setPrintLevel(int level);
int getPrintLevel();

// Returns the number of characters printed, 0 when the level is filtered.
// `file` is reduced to its last path element; a line of 0 omits file and line.
int printLog(int level, const char* module, const char* file, const char* function, int line,
             const char* version, const char* format, ...) __attribute__((format(printf, 7, 8)));
// As printLog; `prettyFunction` (a compiler signature) is reduced to the
// qualified function name, and only when the message is printed.
int printLogAt(int level, const char* module, const char* file, const char* prettyFunction,
               int line, const char* version, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

int printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// False when an equal listener is already attached.
bool attachPrint(const PrintListener& listener);
// False when no equal listener is attached. Waits until calls of the
// listener on other threads have returned: afterwards its owner may go.
bool detachPrint(const PrintListener& listener);

// "Zolva::Infra::CThread::createThread" from
// "bool Zolva::Infra::CThread::createThread()"; writes at most size-1 chars.
void qualifiedFunctionName(const char* prettyFunction, char* out, unsigned size);

// The calling thread's id, for INFRA_LOG (avoids including Thread.h here).
int printThreadId();

} // namespace Infra
} // namespace Zolva

#define ZOLVA_PRINT(level, module, version, format, ...)                                     \
    ::Zolva::Infra::printLogAt((level), (module), __FILE__, __PRETTY_FUNCTION__, __LINE__,   \
                               (version), format __VA_OPT__(, ) __VA_ARGS__)

#define INFRA_LOG(level, object, format, ...)                                                \
    ::Zolva::Infra::printLogAt((level), "Unknown", __FILE__, __PRETTY_FUNCTION__, __LINE__,  \
                               "Unknown", "[%s:%d] this:%p tid:%d, " format, __FILE__,       \
                               __LINE__, static_cast<const void*>(object),                   \
                               ::Zolva::Infra::printThreadId() __VA_OPT__(, ) __VA_ARGS__)
