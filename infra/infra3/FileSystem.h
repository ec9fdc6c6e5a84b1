// IFileSystem: the C-runtime-like operations behind every file of the
// process; FileDefaultOpt serves them from the C runtime. Other file systems
// can be mounted under a path prefix; every path that no prefix matches goes
// to the default one. A file handle is the runtime's stream (FILE*) as void*.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Infra {

// Filled by findfirst/findnext (one match) and stat.
struct FileStatInfo {
    char name[260];        // always terminated
    uint32_t attrib;       // mode bits
    int64_t createTime;    // seconds since 1970 (status change time here)
    int64_t accessTime;
    int64_t modifyTime;
    uint64_t size;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    virtual void* fopen(const char* path, const char* mode) = 0;
    virtual int fclose(void* fp) = 0;
    virtual size_t fread(void* buf, size_t size, size_t count, void* fp) = 0;
    virtual size_t fwrite(const void* buf, size_t size, size_t count, void* fp) = 0;
    virtual int fflush(void* fp) = 0;
    // 32-bit offsets and positions; a position beyond them reads as -1.
    virtual int fseek(void* fp, int32_t offset, int origin) = 0;
    virtual int32_t ftell(void* fp) = 0;
    virtual char* fgets(char* buf, int size, void* fp) = 0;
    virtual int fputs(const char* text, void* fp) = 0;
    virtual int rename(const char* oldPath, const char* newPath) = 0;
    virtual int remove(const char* path) = 0;
    // Search by a shell pattern ("dir/*.cfg"); the handle is negative when
    // nothing matches. Each match fills `info` with its name without the
    // directory.
    virtual intptr_t findfirst(const char* pattern, FileStatInfo* info) = 0;
    virtual int findnext(intptr_t handle, FileStatInfo* info) = 0;
    virtual int findclose(intptr_t handle) = 0;
    virtual int mkdir(const char* path) = 0;
    virtual int rmdir(const char* path) = 0;
    virtual int statfs(const char* path, uint64_t* freeForCaller, uint64_t* total,
                       uint64_t* totalFree) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual int stat(const char* path, FileStatInfo* info) = 0;
    // Moves data to or from a descriptor where the file system can; the
    // result is a byte count, negative when unsupported.
    virtual int64_t transfer(int fd, int64_t a, int64_t b) { return 0; }
    virtual int fseek64(void* fp, int64_t offset, int origin) { return -1; }
    virtual int64_t ftell64(void* fp) { return -1; }
};

class FileDefaultOpt : public IFileSystem {
public:
    static FileDefaultOpt* instance();

    // Mode letters: r, w, a, + as in C; b is accepted; e makes the handle
    // close on exec; d is accepted and ignored. New files get mode 0600.
    // Streams are fully buffered with 16 KiB.
    void* fopen(const char* path, const char* mode) override;
    int fclose(void* fp) override;
    size_t fread(void* buf, size_t size, size_t count, void* fp) override;
    size_t fwrite(const void* buf, size_t size, size_t count, void* fp) override;
    int fflush(void* fp) override;
    int fseek(void* fp, int32_t offset, int origin) override;
    int32_t ftell(void* fp) override;
    char* fgets(char* buf, int size, void* fp) override;
    int fputs(const char* text, void* fp) override;
    int rename(const char* oldPath, const char* newPath) override;
    int remove(const char* path) override;
    intptr_t findfirst(const char* pattern, FileStatInfo* info) override;
    int findnext(intptr_t handle, FileStatInfo* info) override;
    int findclose(intptr_t handle) override;
    int mkdir(const char* path) override;
    int rmdir(const char* path) override;
    int statfs(const char* path, uint64_t* freeForCaller, uint64_t* total,
               uint64_t* totalFree) override;
    int access(const char* path, int mode) override;
    int stat(const char* path, FileStatInfo* info) override;
    int64_t transfer(int fd, int64_t a, int64_t b) override;
    int fseek64(void* fp, int64_t offset, int origin) override;
    int64_t ftell64(void* fp) override;
};

// The file system that serves `path`: the first mounted one whose prefix
// begins the path, else FileDefaultOpt::instance().
IFileSystem* findFileSystem(const char* path);

// Mount table of 31 prefixes (at most 255 characters each). Mounting a
// prefix that is mounted already replaces its file system. False for an
// empty or too long prefix, a null file system or a full table. The table
// does not own the file systems; one must stay alive while it is mounted
// and while files opened through it are open.
bool registerFileSystem(const char* prefix, IFileSystem* fs);
// False when the prefix is not mounted.
bool unregisterFileSystem(const char* prefix);

} // namespace Infra
} // namespace Zolva
