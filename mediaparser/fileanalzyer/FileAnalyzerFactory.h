// The file analyzer of a record stream type.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

class IFileAnalzyer;

// A new analyzer, owned by the caller; null for a type without one (the
// file parser then reports the type as not parsable) and when memory runs
// out.
IFileAnalzyer* createFileAnalyzer(int32_t streamType);

} // namespace StreamParser
} // namespace Zolva
