#include "mediaparser/fileanalzyer/WQFFile.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Zolva {
namespace StreamParser {

namespace {

constexpr char kScheme[] = "wqf://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;

template <class Fn>
Fn entryPoint(LibraryHandle library, const char* name)
{
    return reinterpret_cast<Fn>(getDllProc(library, name));
}

int portNumber(const std::string& text)
{
    // As the C library's string-to-int reads it, but without its undefined
    // result for out-of-range text.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

} // namespace

bool parseWQFPath(const char* path, WQFPath& out)
{
    if (!path || std::strncmp(path, kScheme, kSchemeLength) != 0)
        return false;
    const std::string s(path);
    const size_t a = s.find(':', 5);
    const size_t b = s.rfind('@');
    const size_t c = s.rfind(':');
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
        return false;
    const size_t d = s.find('/', c);
    if (d == std::string::npos)
        return false;
    if (!(kSchemeLength < a && a + 1 < b && b + 1 < c && c + 1 < d))
        return false;
    out.user = s.substr(kSchemeLength, a - kSchemeLength);
    out.password = s.substr(a + 1, b - a - 1);
    out.host = s.substr(b + 1, c - b - 1);
    out.port = portNumber(s.substr(c + 1, d - c - 1));
    out.file = s.substr(d + 1);
    return true;
}

CWQFFile::CWQFFile(const WQFPath& connection, const char* adapterName)
    : m_host(connection.host), m_user(connection.user), m_password(connection.password)
{
    m_library = loadDllFromModuleDir(adapterName);
    if (!m_library)
        return;
    using namespace Platform;
    m_create = entryPoint<WQFCreateFn>(m_library, "wqfCreate");
    m_closeConnection = entryPoint<WQFCloseFn>(m_library, "wqfClose");
    m_openFile = entryPoint<WQFOpenFileFn>(m_library, "wqfOpenFile");
    m_read = entryPoint<WQFReadFn>(m_library, "wqfRead");
    m_seek = entryPoint<WQFSeekFn>(m_library, "wqfSeek");
    m_tell = entryPoint<WQFTellFn>(m_library, "wqfTell");
    m_closeFile = entryPoint<WQFCloseFileFn>(m_library, "wqfCloseFile");
    m_handleValid = entryPoint<WQFHandleValidFn>(m_library, "isWQFHandleValid");
    m_fileHandleValid = entryPoint<WQFFileHandleValidFn>(m_library, "isWQFFileHandleValid");
    m_getLastError = entryPoint<WQFGetLastErrorFn>(m_library, "wqfGetLastError");
    m_getErrorMsg = entryPoint<WQFGetErrorMsgFn>(m_library, "wqfGetErrorMsg");
    if (!m_create)
        return;
    WQFConnectParams params;
    std::memset(&params, 0, sizeof params);
    params.host = m_host.c_str();
    params.port = connection.port;
    params.user = m_user.c_str();
    params.password = m_password.c_str();
    m_connection = m_create(&params);
    m_loaded = true;
}

CWQFFile::~CWQFFile()
{
    close();
    if (m_closeConnection && connectionValid()) {
        m_closeConnection(m_connection);
        m_connection = 0;
    }
    if (m_library)
        freeDll(m_library);
}

bool CWQFFile::connectionValid() const
{
    return m_loaded && m_handleValid && m_handleValid(m_connection) != 0;
}

bool CWQFFile::fileValid() const
{
    return m_loaded && m_fileHandleValid && m_fileHandleValid(m_file) == 1;
}

bool CWQFFile::open(const char* path, int mode)
{
    if (!m_loaded || !m_openFile || !m_fileHandleValid || !connectionValid() || mode != modeRead)
        return false;
    close();
    m_path = path ? path : "";
    m_length = -1;
    WQFPath parsed;
    if (!parseWQFPath(path, parsed))
        return false;
    m_file = m_openFile(m_connection, parsed.file.c_str(), 1);
    return fileValid();
}

bool CWQFFile::close()
{
    if (!m_loaded)
        return false;
    if (m_closeFile && fileValid()) {
        m_closeFile(m_file);
        m_file = 0;
    }
    return true;
}

bool CWQFFile::isOpen()
{
    return fileValid();
}

int64_t CWQFFile::read(void* buffer, int64_t size)
{
    if (!m_read || !fileValid() || !buffer || size <= 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    auto idleSince = std::chrono::steady_clock::now();
    while (done < size) {
        const int64_t left = size - done;
        const int32_t ask = left > INT32_MAX ? INT32_MAX : int32_t(left);
        const int32_t got = m_read(m_file, out + done, ask);
        if (got > 0) {
            // An adapter answering more than was asked is believed no further.
            done += got > ask ? ask : got;
            idleSince = std::chrono::steady_clock::now();
            continue;
        }
        if (got == 0) {
            // No data yet. An adapter that never delivers again must not
            // hold the reader for ever.
            if (std::chrono::steady_clock::now() - idleSince > std::chrono::milliseconds(kIdleLimitMs))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (got == -1)
            close();
        break;
    }
    return done;
}

int64_t CWQFFile::getLength()
{
    if (m_length >= 0)
        return m_length;
    if (!m_seek || !m_tell || !fileValid())
        return -1;
    const int64_t position = m_tell(m_file);
    m_seek(m_file, 0, fromEnd);
    const int64_t length = m_tell(m_file);
    m_seek(m_file, position, fromStart);
    m_length = length;
    return m_length;
}

bool CWQFFile::seek(int64_t offset, int whence)
{
    if (!m_seek || !fileValid())
        return false;
    return m_seek(m_file, offset, whence) == 1;
}

} // namespace StreamParser
} // namespace Zolva
