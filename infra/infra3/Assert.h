// Assertions of the base libraries: a violated precondition prints
// "***** Internal Program Error - assertion (...) failed in ..." to standard
// error and ends the process. Never compiled out.
#pragma once

namespace Zolva {
namespace Infra {

[[noreturn]] void assertFailed(const char* expression, const char* function, const char* file,
                               int line);
[[noreturn]] void assertFailedMsg(const char* expression, const char* message,
                                  const char* function, const char* file, int line);
[[noreturn]] void customAbort();

} // namespace Infra
} // namespace Zolva

#define ZOLVA_ASSERT(expr)                                                                   \
    ((expr) ? static_cast<void>(0)                                                           \
            : ::Zolva::Infra::assertFailed(#expr, __PRETTY_FUNCTION__, __FILE__, __LINE__))

#define ZOLVA_ASSERT_MSG(expr, message)                                                      \
    ((expr) ? static_cast<void>(0)                                                           \
            : ::Zolva::Infra::assertFailedMsg(#expr, (message), __PRETTY_FUNCTION__, __FILE__, \
                                              __LINE__))
