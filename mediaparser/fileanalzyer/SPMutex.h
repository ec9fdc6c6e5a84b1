// The parsing library's lock and its scoped guard: a re-entrant mutex, so
// a thread that holds it may take it again (the index list's growth runs
// inside its own locked section).
#pragma once

#include "infra/infra3/RecursiveMutex.h"

namespace Zolva {
namespace StreamParser {

using CSPMutex = Infra::CRecursiveMutex;
using CSPAutoMutexLock = Infra::CRecursiveGuard;

} // namespace StreamParser
} // namespace Zolva
