#include "infra/infra3/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "infra/infra3/Assert.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Singleton.h"

namespace Zolva {
namespace Infra {

namespace {

FILE* stream(void* fp)
{
    return static_cast<FILE*>(fp);
}

void copyName(char (&dst)[260], const char* src)
{
    std::strncpy(dst, src, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

void fillFromStat(FileStatInfo* info, const char* name, const struct stat& st)
{
    copyName(info->name, name);
    info->attrib = st.st_mode;
    info->createTime = st.st_ctime;
    info->accessTime = st.st_atime;
    info->modifyTime = st.st_mtime;
    info->size = static_cast<uint64_t>(st.st_size);
}

// One running directory search.
struct Search {
    glob_t matches{};
    size_t next = 0;
};

// Fills `info` from the search's next match that still exists.
bool nextMatch(Search* s, FileStatInfo* info)
{
    while (s->next < s->matches.gl_pathc) {
        const char* path = s->matches.gl_pathv[s->next++];
        struct stat st;
        if (::stat(path, &st) != 0) continue;
        const char* slash = std::strrchr(path, '/');
        fillFromStat(info, slash ? slash + 1 : path, st);
        return true;
    }
    return false;
}

} // namespace

FileDefaultOpt* FileDefaultOpt::instance()
{
    static std::atomic<FileDefaultOpt*> s_instance{nullptr};
    // Kept to the end of the process: it holds no state, and files may still
    // be written by threads while exit handlers run.
    return createSingleton(s_instance, __FILE__, "Zolva::Infra::FileDefaultOpt::instance",
                           __LINE__, false);
}

void* FileDefaultOpt::fopen(const char* path, const char* mode)
{
    ZOLVA_ASSERT(mode != NULL);
    size_t len = std::strlen(mode);
    ZOLVA_ASSERT(len > 0);
    if (!path) return nullptr;

    bool r = std::strchr(mode, 'r'), w = std::strchr(mode, 'w'), a = std::strchr(mode, 'a'),
         plus = std::strchr(mode, '+'), e = std::strchr(mode, 'e');
    int flags = 0;
    if (!r && !w && !a && !plus) {
        flags = O_RDONLY;
    } else {
        if (a) flags |= O_APPEND;
        if (!r) flags |= O_CREAT;
        if (w) flags |= O_TRUNC;
        if (plus) flags |= O_RDWR;
        else if (!r && (w || a)) flags |= O_WRONLY;
        else flags |= O_RDONLY;
    }
    if (e) flags |= O_CLOEXEC;

    // fdopen does not know the letters e and d.
    std::string clean(mode);
    size_t pos = clean.find('e');
    if (pos != std::string::npos) clean.erase(pos, 1);
    pos = clean.find('d');
    if (pos != std::string::npos) clean.erase(pos, 1);

    int fd = ::open(path, flags, 0600);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, clean.c_str());
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    ::setvbuf(f, nullptr, _IOFBF, 16384);
    return f;
}

int FileDefaultOpt::fclose(void* fp)
{
    return ::fclose(stream(fp));
}

size_t FileDefaultOpt::fread(void* buf, size_t size, size_t count, void* fp)
{
    return ::fread(buf, size, count, stream(fp));
}

size_t FileDefaultOpt::fwrite(const void* buf, size_t size, size_t count, void* fp)
{
    return ::fwrite(buf, size, count, stream(fp));
}

int FileDefaultOpt::fflush(void* fp)
{
    return ::fflush(stream(fp));
}

int FileDefaultOpt::fseek(void* fp, int32_t offset, int origin)
{
    return ::fseeko(stream(fp), offset, origin);
}

int32_t FileDefaultOpt::ftell(void* fp)
{
    off_t pos = ::ftello(stream(fp));
    if (pos > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<int32_t>(pos);
}

char* FileDefaultOpt::fgets(char* buf, int size, void* fp)
{
    return ::fgets(buf, size, stream(fp));
}

int FileDefaultOpt::fputs(const char* text, void* fp)
{
    return ::fputs(text, stream(fp)) < 0 ? -1 : 0;
}

int FileDefaultOpt::rename(const char* oldPath, const char* newPath)
{
    return ::rename(oldPath, newPath) == 0 ? 0 : -1;
}

int FileDefaultOpt::remove(const char* path)
{
    return ::remove(path) == 0 ? 0 : -1;
}

intptr_t FileDefaultOpt::findfirst(const char* pattern, FileStatInfo* info)
{
    if (!pattern || !info) return -1;
    Search* s = new Search;
    if (::glob(pattern, 0, nullptr, &s->matches) != 0 || !nextMatch(s, info)) {
        ::globfree(&s->matches);
        delete s;
        return -1;
    }
    return reinterpret_cast<intptr_t>(s);
}

int FileDefaultOpt::findnext(intptr_t handle, FileStatInfo* info)
{
    if (handle <= 0 || !info) return -1;
    return nextMatch(reinterpret_cast<Search*>(handle), info) ? 0 : -1;
}

int FileDefaultOpt::findclose(intptr_t handle)
{
    if (handle <= 0) return -1;
    Search* s = reinterpret_cast<Search*>(handle);
    ::globfree(&s->matches);
    delete s;
    return 0;
}

int FileDefaultOpt::mkdir(const char* path)
{
    return ::mkdir(path, 0755) == 0 ? 0 : -1;
}

int FileDefaultOpt::rmdir(const char* path)
{
    return ::rmdir(path) == 0 ? 0 : -1;
}

int FileDefaultOpt::statfs(const char* path, uint64_t* freeForCaller, uint64_t* total,
                           uint64_t* totalFree)
{
    struct statvfs vfs;
    if (!path || ::statvfs(path, &vfs) != 0) return -1;
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeForCaller) *freeForCaller = uint64_t(vfs.f_bavail) * unit;
    if (total) *total = uint64_t(vfs.f_blocks) * unit;
    if (totalFree) *totalFree = uint64_t(vfs.f_bfree) * unit;
    return 0;
}

int FileDefaultOpt::access(const char* path, int mode)
{
    return ::access(path, mode) == 0 ? 0 : -1;
}

int FileDefaultOpt::stat(const char* path, FileStatInfo* info)
{
    struct stat st;
    if (!path) return -1;
    int rc = ::stat(path, &st);
    if (rc != 0) return rc;
    if (info) fillFromStat(info, path, st);
    return 0;
}

int64_t FileDefaultOpt::transfer(int, int64_t, int64_t)
{
    return -1;
}

int FileDefaultOpt::fseek64(void* fp, int64_t offset, int origin)
{
    return ::fseeko(stream(fp), offset, origin);
}

int64_t FileDefaultOpt::ftell64(void* fp)
{
    return ::ftello(stream(fp));
}

namespace {

// Entry 0 stands for the default file system and is never searched.
const int kMountEntries = 32;
const size_t kMaxPrefix = 255;

struct MountEntry {
    char prefix[kMaxPrefix + 1];
    IFileSystem* fs;
};

struct MountTable {
    CMutex mutex;
    MountEntry entries[kMountEntries] = {};
};

// Never destroyed: files may still be opened while exit handlers run.
MountTable& mountTable()
{
    static MountTable* table = new MountTable;
    return *table;
}

bool validPrefix(const char* prefix)
{
    return prefix && prefix[0] != '\0' && std::strlen(prefix) <= kMaxPrefix;
}

} // namespace

IFileSystem* findFileSystem(const char* path)
{
    if (path) {
        MountTable& t = mountTable();
        CGuard guard(t.mutex);
        for (int i = 1; i < kMountEntries; ++i) {
            const MountEntry& e = t.entries[i];
            if (e.prefix[0] != '\0' && std::strncmp(path, e.prefix, std::strlen(e.prefix)) == 0)
                return e.fs;
        }
    }
    return FileDefaultOpt::instance();
}

bool registerFileSystem(const char* prefix, IFileSystem* fs)
{
    if (!validPrefix(prefix) || !fs) return false;
    MountTable& t = mountTable();
    CGuard guard(t.mutex);
    MountEntry* freeEntry = nullptr;
    for (int i = 1; i < kMountEntries; ++i) {
        MountEntry& e = t.entries[i];
        if (e.prefix[0] == '\0') {
            if (!freeEntry) freeEntry = &e;
        } else if (std::strcmp(e.prefix, prefix) == 0) {
            e.fs = fs;
            return true;
        }
    }
    if (!freeEntry) return false;
    std::strcpy(freeEntry->prefix, prefix);
    freeEntry->fs = fs;
    return true;
}

bool unregisterFileSystem(const char* prefix)
{
    if (!validPrefix(prefix)) return false;
    MountTable& t = mountTable();
    CGuard guard(t.mutex);
    for (int i = 1; i < kMountEntries; ++i) {
        MountEntry& e = t.entries[i];
        if (e.prefix[0] != '\0' && std::strcmp(e.prefix, prefix) == 0) {
            e.prefix[0] = '\0';
            e.fs = nullptr;
            return true;
        }
    }
    return false;
}

} // namespace Infra
} // namespace Zolva
