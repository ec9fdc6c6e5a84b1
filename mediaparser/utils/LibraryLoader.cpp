#include "mediaparser/utils/LibraryLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace Zolva {
namespace StreamParser {

namespace {

constexpr size_t kPathBuffer = 1024;

bool endsWithSo(const char* name)
{
    size_t n = std::strlen(name);
    return n >= 3 && std::strcmp(name + n - 3, ".so") == 0;
}

} // namespace

LibraryHandle loadDll(const char* path)
{
    if (!path || path[0] != '/' || !endsWithSo(path))
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* getDllProc(LibraryHandle handle, const char* symbol)
{
    if (!handle || !symbol)
        return nullptr;
    return dlsym(handle, symbol);
}

bool freeDll(LibraryHandle handle)
{
    return handle && dlclose(handle) == 0;
}

void getModuleDir(LibraryHandle module, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    std::memset(buffer, 0, size);
    std::string path;
    if (!module) {
        char exe[kPathBuffer + 1];
        ssize_t n = readlink("/proc/self/exe", exe, kPathBuffer);
        if (n > 0 && size_t(n) < kPathBuffer)
            path.assign(exe, size_t(n));
    } else {
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            path = map->l_name;
    }
    size_t slash = path.find_last_of('/');
    if (path.empty() || slash == std::string::npos) {
        if (size > 2)
            std::memcpy(buffer, "./", 2);
        return;
    }
    if (slash + 1 >= size)
        return; // does not fit: leave the buffer empty
    std::memcpy(buffer, path.data(), slash + 1);
}

LibraryHandle loadDllFromModuleDir(const char* fileName)
{
    if (!fileName)
        return nullptr;
    size_t nameLen = std::strlen(fileName);
    // A bare file name only: "../x.so" or "sub/x.so" would leave the folder.
    if (nameLen == 0 || nameLen > kPathBuffer || std::strchr(fileName, '/'))
        return nullptr;
    char dir[kPathBuffer];
    getModuleDir(nullptr, dir, sizeof dir);
    size_t dirLen = std::strlen(dir);
    if (dir[0] != '/' || dirLen + nameLen + 1 > kPathBuffer)
        return nullptr;
    char full[kPathBuffer];
    std::memcpy(full, dir, dirLen);
    std::memcpy(full + dirLen, fileName, nameLen + 1);
    return loadDll(full);
}

} // namespace StreamParser
} // namespace Zolva
