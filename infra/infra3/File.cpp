#include "infra/infra3/File.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "infra/infra3/Assert.h"
#include "infra/infra3/FileSystem.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace Infra {

namespace {

// The record and the operations that CFile (32-bit, Large false) and
// CLfsFile (64-bit, Large true) share.
template <bool Large>
struct FileRecord {
    using Off = int64_t; // arithmetic is done in 64 bits for both
    static constexpr int64_t kMaxLength = Large ? INT64_MAX : INT32_MAX;

    const void* owner; // for the log lines
    void* handle = nullptr;
    unsigned char* m_buffer = nullptr;
    Off length = 0;
    Off position = 0;
    IFileSystem* m_opt;

    explicit FileRecord(const void* o) : owner(o), m_opt(FileDefaultOpt::instance()) {}
    ~FileRecord() { unload(); }

    Off tell()
    {
        Off pos = Large ? m_opt->ftell64(handle) : m_opt->ftell(handle);
        return pos < 0 ? 0 : pos;
    }

    int rawSeek(Off offset, int origin)
    {
        if (Large) return m_opt->fseek64(handle, offset, origin);
        if (offset < INT32_MIN || offset > INT32_MAX) return -1;
        return m_opt->fseek(handle, static_cast<int32_t>(offset), origin);
    }

    void freeBuffer()
    {
        std::free(m_buffer);
        m_buffer = nullptr;
    }

    void close()
    {
        if (handle) {
            m_opt->fclose(handle);
            handle = nullptr;
        }
        length = 0;
        freeBuffer();
        position = 0;
        m_opt = FileDefaultOpt::instance();
    }

    void unload() { close(); }

    bool open(const char* path, unsigned int flags)
    {
        if (handle || m_buffer) unload();
        m_opt = findFileSystem(path);
        ZOLVA_ASSERT(m_opt);

        char mode[8] = "";
        switch (flags & 0xF) {
        case CFile::openRead: std::strcpy(mode, "rb"); break;
        case CFile::openWrite: std::strcpy(mode, flags & CFile::openKeep ? "ab" : "wb"); break;
        case CFile::openReadWrite:
            std::strcpy(mode, !(flags & CFile::openCreate) ? "rb+"
                              : (flags & CFile::openKeep)  ? "ab+"
                                                           : "wb+");
            break;
        default: break; // the file system refuses an empty mode
        }
        if (mode[0] == '\0') return false;
        if (flags & CFile::openNoInherit) std::strcat(mode, "e");
        if (!Large && (flags & CFile::openDirect)) std::strcat(mode, "d");

        handle = m_opt->fopen(path, mode);
        if (!handle) {
            m_opt = FileDefaultOpt::instance();
            return false;
        }
        position = tell();
        length = 0;
        if (!((flags & CFile::openCreate) && !(flags & CFile::openKeep))) {
            FileStatInfo info;
            if (m_opt->stat(path, &info) == 0) {
                // A 32-bit file cannot express a larger size; the largest
                // value is nearer the truth than the size's lower bits.
                length = info.size > uint64_t(kMaxLength) ? kMaxLength : Off(info.size);
            }
        }
        return true;
    }

    // Size of `path` as the file system reports it, -1 when unknown.
    int64_t fullSize(const char* path)
    {
        FileStatInfo info;
        if (m_opt->stat(path, &info) != 0) return -1;
        return info.size > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(info.size);
    }

    Off seek(Off offset, int origin)
    {
        if (!handle) return 0;
        if (origin < 0 || origin > 2) origin = 0;
        Off target = origin == 0 ? offset : origin == 1 ? position + offset : length + offset;
        if (target == position && origin != 2) return position;
        if (rawSeek(offset, origin) < 0) return 0;
        position = tell();
        return position;
    }

    Off getLength()
    {
        if (!handle) return 0;
        if (length == 0) {
            Off saved = position;
            length = seek(0, 2);
            seek(saved, 0);
        }
        return length;
    }

    void grow()
    {
        position = tell();
        if (length < position) length = position;
    }

    void flush()
    {
        if (!handle) return;
        m_opt->fflush(handle);
        grow();
    }

    char* gets(char* buffer, int size)
    {
        if (!handle || !buffer || size <= 0) return nullptr;
        char* r = m_opt->fgets(buffer, size, handle);
        if (r) position += Off(std::strlen(buffer));
        return r;
    }

    int puts(const char* text)
    {
        if (!handle || !text) return 0;
        int r = m_opt->fputs(text, handle);
        if (r != -1) {
            position += Off(std::strlen(text));
            if (length < position) length = position;
        }
        return r;
    }

    int64_t transfer(int64_t a, int64_t b)
    {
        if (!handle) return -1;
        int64_t r = m_opt->transfer(fileno(static_cast<FILE*>(handle)), a, b);
        if (r > 0) {
            position += r;
            if (length < position) length = position;
        }
        return r;
    }

    bool setvbuf(char* buffer, int mode, size_t size)
    {
        if (!handle) {
            ZOLVA_PRINT(printLevelWarn, "Unknown", "Unknown",
                        "CFile::setvbuf failed, file has not been opened!\n");
            return false;
        }
        if (::setvbuf(static_cast<FILE*>(handle), buffer, mode, size) != 0) {
            ZOLVA_PRINT(printLevelWarn, "Unknown", "Unknown", "CFile::setvbuf failed\n");
            return false;
        }
        return true;
    }

    // Reads the file whole into m_buffer; `read` is the object's own read.
    template <class Read>
    unsigned char* load(const char* path, Read read)
    {
        ZOLVA_ASSERT(!m_buffer);
        if (!open(path, CFile::openKeep)) return nullptr;
        int64_t real = fullSize(path);
        if (real > kMaxLength) {
            // Reading it would give a short buffer that looks whole.
            INFRA_LOG(printLevelWarn, owner, "%s::load(): filename(%s) too large, length(%jd)\n",
                      Large ? "CLfsFile" : "CFile", path, intmax_t(real));
            unload();
            return nullptr;
        }
        if (length == 0) {
            length = seek(0, 2);
            seek(0, 0);
        }
        if (length == 0) return nullptr;

        m_buffer = static_cast<unsigned char*>(
            uint64_t(length) < SIZE_MAX ? std::malloc(size_t(length) + 1) : nullptr);
        if (!m_buffer) {
            INFRA_LOG(printLevelWarn, owner, "%s::load(): filename(%s) no memory, length(%jd)\n",
                      Large ? "CLfsFile" : "CFile", path, intmax_t(length));
            unload();
            return nullptr;
        }
        seek(0, 0);
        int64_t got = read(m_buffer, length);
        if (got != length) {
            int err = errno;
            if (Large) {
                INFRA_LOG(printLevelWarn, owner,
                          "CLfsFile::load(): filename(%s), length(%ju), ret(%jd), %s\n", path,
                          uintmax_t(length), intmax_t(got), std::strerror(err));
            } else {
                INFRA_LOG(printLevelWarn, owner,
                          "CFile::load(): filename(%s), length(%d), ret(%d), %s\n", path,
                          int(length), int(got), std::strerror(err));
            }
            unload();
            return nullptr;
        }
        m_buffer[length] = 0;
        return m_buffer;
    }
};

} // namespace

// ---------------------------------------------------------------- CFile

struct CFile::Internal : FileRecord<false> {
    using FileRecord::FileRecord;
};

CFile::CFile() : m_internal(new Internal(this)) {}

CFile::~CFile()
{
    delete m_internal;
}

bool CFile::open(const char* path, unsigned int flags)
{
    return m_internal->open(path, flags);
}

void CFile::close()
{
    m_internal->close();
}

unsigned char* CFile::load(const char* path)
{
    return m_internal->load(path, [this](void* buf, int64_t n) -> int64_t {
        return read(buf, static_cast<unsigned int>(n));
    });
}

void CFile::unload()
{
    m_internal->unload();
}

int CFile::read(void* buffer, unsigned int count)
{
    Internal& f = *m_internal;
    if (!f.handle) return -1;
    if (count > INT_MAX) count = INT_MAX;
    size_t got = f.m_opt->fread(buffer, 1, count, f.handle);
    f.position += int64_t(got);
    return static_cast<int>(got);
}

int CFile::write(const void* buffer, unsigned int count)
{
    Internal& f = *m_internal;
    if (!f.handle) return -1;
    if (count > INT_MAX) count = INT_MAX;
    size_t done = f.m_opt->fwrite(buffer, 1, count, f.handle);
    if (done < count) {
        int err = errno;
        ZOLVA_PRINT(printLevelWarn, "Unknown", "Unknown",
                    "fwrite failed, expected:%lu, actual:%lu,errno=%d, errmsg:%s\n",
                    static_cast<unsigned long>(count), static_cast<unsigned long>(done), err,
                    std::strerror(err));
    }
    f.grow();
    return static_cast<int>(done);
}

void CFile::flush()
{
    m_internal->flush();
}

int CFile::seek(int offset, int origin)
{
    return static_cast<int>(m_internal->seek(offset, origin));
}

int CFile::getPosition()
{
    return m_internal->handle ? static_cast<int>(m_internal->position) : 0;
}

int CFile::getLength()
{
    return static_cast<int>(m_internal->getLength());
}

char* CFile::gets(char* buffer, int size)
{
    return m_internal->gets(buffer, size);
}

int CFile::puts(const char* text)
{
    return m_internal->puts(text);
}

bool CFile::isOpen()
{
    return m_internal->handle != nullptr;
}

int CFile::transfer(int a, int b)
{
    int64_t r = m_internal->transfer(a, b);
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

bool CFile::setvbuf(char* buffer, int mode, size_t size)
{
    return m_internal->setvbuf(buffer, mode, size);
}

bool CFile::reserved1()
{
    return false;
}

bool CFile::reserved2()
{
    return false;
}

bool CFile::reserved3()
{
    return false;
}

bool CFile::reserved4()
{
    return false;
}

bool CFile::remove(const char* path)
{
    return path && findFileSystem(path)->remove(path) == 0;
}

// ------------------------------------------------------------- CLfsFile

struct CLfsFile::Internal : FileRecord<true> {
    using FileRecord::FileRecord;
};

namespace {
// The runtime moves at most this much in one call.
const uint64_t kPiece = 0x7FFFFFFF;
} // namespace

CLfsFile::CLfsFile() : m_internal(new Internal(this)) {}

CLfsFile::~CLfsFile()
{
    delete m_internal;
}

bool CLfsFile::open(const char* path, unsigned int flags)
{
    return m_internal->open(path, flags);
}

void CLfsFile::close()
{
    m_internal->close();
}

unsigned char* CLfsFile::load(const char* path)
{
    return m_internal->load(path, [this](void* buf, int64_t n) { return read(buf, uint64_t(n)); });
}

void CLfsFile::unload()
{
    m_internal->unload();
}

int64_t CLfsFile::read(void* buffer, uint64_t count)
{
    Internal& f = *m_internal;
    if (!f.handle) return -1;
    if (count > uint64_t(INT64_MAX)) count = INT64_MAX;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        size_t piece = size_t(count - done < kPiece ? count - done : kPiece);
        size_t got = f.m_opt->fread(p + done, 1, piece, f.handle);
        if (got == 0) {
            INFRA_LOG(printLevelWarn, this,
                      "fread get error,total %jd has read %jd,expected %zu return %zu\n",
                      intmax_t(count), intmax_t(done), piece, got);
            break;
        }
        done += got;
    }
    f.position += int64_t(done);
    return int64_t(done);
}

int64_t CLfsFile::write(const void* buffer, uint64_t count)
{
    Internal& f = *m_internal;
    if (!f.handle) return -1;
    if (count > uint64_t(INT64_MAX)) count = INT64_MAX;
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        size_t piece = size_t(count - done < kPiece ? count - done : kPiece);
        size_t put = f.m_opt->fwrite(p + done, 1, piece, f.handle);
        if (put == 0) {
            INFRA_LOG(printLevelWarn, this,
                      "fwrite get error,total %jd has write %jd,expected %zu return %zu",
                      intmax_t(count), intmax_t(done), piece, put);
            break;
        }
        done += put;
    }
    f.grow();
    return int64_t(done);
}

void CLfsFile::flush()
{
    m_internal->flush();
}

int64_t CLfsFile::seek(int64_t offset, int origin)
{
    return m_internal->seek(offset, origin);
}

int64_t CLfsFile::getPosition()
{
    return m_internal->handle ? m_internal->position : 0;
}

int64_t CLfsFile::getLength()
{
    return m_internal->getLength();
}

char* CLfsFile::gets(char* buffer, int64_t size)
{
    if (!m_internal->handle) return nullptr;
    if (size >= (int64_t(1) << 31)) {
        INFRA_LOG(printLevelWarn, this,
                  "Bytes need to be seeked has been over the _MAX_INT_VALUE.\n");
        return nullptr;
    }
    return m_internal->gets(buffer, static_cast<int>(size));
}

int CLfsFile::puts(const char* text)
{
    return m_internal->puts(text);
}

bool CLfsFile::isOpen()
{
    return m_internal->handle != nullptr;
}

int64_t CLfsFile::transfer(int64_t a, int64_t b)
{
    return m_internal->transfer(a, b);
}

bool CLfsFile::setvbuf(char* buffer, int mode, size_t size)
{
    return m_internal->setvbuf(buffer, mode, size);
}

bool CLfsFile::reserved1()
{
    return false;
}

bool CLfsFile::reserved2()
{
    return false;
}

bool CLfsFile::reserved3()
{
    return false;
}

bool CLfsFile::reserved4()
{
    return false;
}

bool CLfsFile::remove(const char* path)
{
    return CFile::remove(path);
}

} // namespace Infra
} // namespace Zolva
