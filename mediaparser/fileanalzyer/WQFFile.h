// CWQFFile: a read-only file on a WQF storage system, reached through the
// adapter library of platform/wqf/WQFAdapter.h. Owns the library handle,
// the connection and the open file. A missing library, entry point or
// connection leaves an object that fails every operation.
//
// The path carries the user and password in clear: nothing here logs it.
// One thread at a time.
#pragma once

#include <string>

#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/utils/LibraryLoader.h"
#include "platform/wqf/WQFAdapter.h"

namespace Zolva {
namespace StreamParser {

// "wqf://user:password@host:port/file path", each part at least one
// character; the file path keeps its inner slashes.
struct WQFPath {
    std::string user;
    std::string password;
    std::string host;
    int port = 0;
    std::string file;
};

// False when the path does not have that shape.
bool parseWQFPath(const char* path, WQFPath& out);

class CWQFFile : public IFileManipulate {
public:
    // A read that gets "no data yet" for this long without any progress
    // gives up and answers what it has.
    static constexpr int kIdleLimitMs = 2000;

    CWQFFile(const WQFPath& connection, const char* adapterName = "WQFAdapter.so");
    ~CWQFFile() override;
    CWQFFile(const CWQFFile&) = delete;
    CWQFFile& operator=(const CWQFFile&) = delete;

    // Mode 0 only.
    bool open(const char* path, int mode) override;
    bool close() override;
    bool isOpen() override;
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t read(void* buffer, int64_t size) override;
    int64_t getLength() override;
    bool seek(int64_t offset, int whence) override;
    const char* getPath() override { return m_path.c_str(); }

    bool loaded() const { return m_loaded; }

private:
    bool connectionValid() const;
    bool fileValid() const;

    LibraryHandle m_library = nullptr;
    bool m_loaded = false;
    std::string m_path;
    int64_t m_length = -1;
    int64_t m_connection = 0;
    int64_t m_file = 0;
    // The strings the connection block points to.
    std::string m_host;
    std::string m_user;
    std::string m_password;

    Platform::WQFCreateFn m_create = nullptr;
    Platform::WQFCloseFn m_closeConnection = nullptr;
    Platform::WQFOpenFileFn m_openFile = nullptr;
    Platform::WQFReadFn m_read = nullptr;
    Platform::WQFSeekFn m_seek = nullptr;
    Platform::WQFTellFn m_tell = nullptr;
    Platform::WQFCloseFileFn m_closeFile = nullptr;
    Platform::WQFHandleValidFn m_handleValid = nullptr;
    Platform::WQFFileHandleValidFn m_fileHandleValid = nullptr;
    Platform::WQFGetLastErrorFn m_getLastError = nullptr;
    Platform::WQFGetErrorMsgFn m_getErrorMsg = nullptr;
};

} // namespace StreamParser
} // namespace Zolva
