// Log lines of the parsing library go through the print facility with the
// module and version "Unknown" and the prefix "[file:line] tid:N, ". A log
// line never stops a parse.
#pragma once

#include "infra/infra3/PrintLog.h"

#define SP_LOG(level, fmt, ...)                                                                  \
    ::Zolva::Infra::printLogAt((level), "Unknown", __FILE__, __PRETTY_FUNCTION__, __LINE__,      \
                               "Unknown", "[%s:%d] tid:%d, " fmt, __FILE__, __LINE__,            \
                               ::Zolva::Infra::printThreadId() __VA_OPT__(, ) __VA_ARGS__)
