// Run-time loading of optional outside libraries ("WQFAdapter.so") from the
// program's own directory.
//
// Nothing is ever looked up on a search path: a library is opened by an
// absolute path, and the only directory used is that of the running program,
// so a planted library elsewhere (current directory, LD_LIBRARY_PATH) is never
// picked up.
#pragma once

#include <cstddef>

namespace Zolva {
namespace StreamParser {

using LibraryHandle = void*;

// Loads the library at an absolute path ending in ".so"; null for any other
// name, without trying.
LibraryHandle loadDll(const char* path);
// Address of a symbol, or null.
void* getDllProc(LibraryHandle handle, const char* symbol);
// True when the library was released.
bool freeDll(LibraryHandle handle);
// Writes the directory of a loaded module (null: the program) with its
// trailing '/' into buffer, cleared first; "./" when the path is unknown.
void getModuleDir(LibraryHandle module, char* buffer, size_t size);
// Loads a library by bare file name (no '/') from the program's directory.
// Null when the name is unsuitable or the path does not fit 1024 bytes.
LibraryHandle loadDllFromModuleDir(const char* fileName);

} // namespace StreamParser
} // namespace Zolva
