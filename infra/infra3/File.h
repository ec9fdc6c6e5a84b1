// CFile: a buffered file with cached position and length, a whole-file load
// and 32-bit offsets. CLfsFile: the same with 64-bit offsets and lengths for
// large media files. A file object is used by one thread at a time; it owns
// its handle and the buffer of load().
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Infra {

class IFileSystem;

class CFile {
public:
    // Open flags: the low four bits are the access.
    enum {
        openRead = 0,
        openWrite = 1,
        openReadWrite = 2,
        openNoInherit = 0x80,  // handle not inherited by child processes
        openCreate = 0x1000,   // with openReadWrite: create or truncate
        openKeep = 0x2000,     // keep the contents: append instead of truncate
        openDirect = 0x10000,  // CFile only
    };

    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual bool open(const char* path, unsigned int flags);
    virtual void close();
    // The whole file, owned by this object until unload(), close(), the
    // next open() or destruction; getLength() tells its size, and a zero
    // byte follows it. Null for an empty or unreadable file, and for one
    // whose size does not fit the 32-bit length.
    virtual unsigned char* load(const char* path);
    virtual void unload();
    // Bytes moved; -1 when not open.
    virtual int read(void* buffer, unsigned int count);
    virtual int write(const void* buffer, unsigned int count);
    virtual void flush();
    // New position; 0 when not open or when the seek fails.
    virtual int seek(int offset, int origin);
    virtual int getPosition();
    // Files beyond 2 GiB report 2147483647.
    virtual int getLength();
    virtual char* gets(char* buffer, int size);
    virtual int puts(const char* text);
    virtual bool isOpen();
    virtual int transfer(int a, int b);
    virtual bool setvbuf(char* buffer, int mode, size_t size);
    // Slots kept for file kinds that need more operations; a plain file
    // supports none of them and answers false.
    virtual bool reserved1();
    virtual bool reserved2();
    virtual bool reserved3();
    virtual bool reserved4();

    // True when the file system serving `path` removed it.
    static bool remove(const char* path);

private:
    struct Internal;
    Internal* m_internal;
};

class CLfsFile {
public:
    CLfsFile();
    virtual ~CLfsFile();
    CLfsFile(const CLfsFile&) = delete;
    CLfsFile& operator=(const CLfsFile&) = delete;

    // Flags as CFile's; openDirect is ignored.
    virtual bool open(const char* path, unsigned int flags);
    virtual void close();
    virtual unsigned char* load(const char* path);
    virtual void unload();
    virtual int64_t read(void* buffer, uint64_t count);
    virtual int64_t write(const void* buffer, uint64_t count);
    virtual void flush();
    virtual int64_t seek(int64_t offset, int origin);
    virtual int64_t getPosition();
    virtual int64_t getLength();
    // Sizes of 2^31 and more are refused.
    virtual char* gets(char* buffer, int64_t size);
    virtual int puts(const char* text);
    virtual bool isOpen();
    virtual int64_t transfer(int64_t a, int64_t b);
    virtual bool setvbuf(char* buffer, int mode, size_t size);
    // As CFile's: false.
    virtual bool reserved1();
    virtual bool reserved2();
    virtual bool reserved3();
    virtual bool reserved4();

    static bool remove(const char* path);

private:
    struct Internal;
    Internal* m_internal;
};

} // namespace Infra
} // namespace Zolva
