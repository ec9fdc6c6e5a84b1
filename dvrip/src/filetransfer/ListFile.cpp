#include "dvrip/src/filetransfer/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dvrip/src/filetransfer/LoadExportBlackWhite.h"
#include "dvrip/src/core/Parse.h"

namespace Zolva {
namespace DVRIP {

int listTypeOf(const std::string& type)
{
    if (type.find("WhiteList") != std::string::npos)
        return CLoadExportBlackWhite::redList;
    if (type.find("BlackList") != std::string::npos)
        return CLoadExportBlackWhite::blackList;
    return 0;
}

bool listFilePath(const std::string& prefix, const std::string& type, std::string& path)
{
    path.clear();
    if (listTypeOf(type) == 0)
        return false;
    std::string candidate = std::string(CLoadExportBlackWhite::listFolder()) + prefix + type + ".CSV";
    if (!CLoadExportBlackWhite::isInFolder(candidate, CLoadExportBlackWhite::listFolder()))
        return false;
    path = candidate;
    return true;
}

bool splitListText(const std::string& text, int items, bool stopAtEmpty,
                   std::vector<std::pair<std::string, std::string>>& lines)
{
    lines.clear();
    CParse parse;
    parse.setSpliter("\r\n");
    if (!parse.parse(text) || parse.count() != items)
        return false;
    for (int i = 0; i < items; ++i) {
        std::string item = parse.getItem(i);
        if (item.empty()) {
            if (stopAtEmpty)
                break;
            continue;
        }
        CParse pair;
        pair.setSpliter(":");
        pair.parse(item);
        lines.emplace_back(pair.getItem(0), pair.getItem(1));
    }
    return true;
}

CListFile::~CListFile()
{
    close();
}

bool CListFile::openForReading(const std::string& path)
{
    close();
    // Non-blocking, so a planted pipe cannot hold the open; only a regular
    // file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    return true;
}

bool CListFile::create(const std::string& path)
{
    close();
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid())
        ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_fd = fd;
    return true;
}

long CListFile::read(void* buffer, size_t size)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

size_t CListFile::write(const void* data, size_t size)
{
    if (m_fd < 0)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t CListFile::length() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

void CListFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CListFile::remove(const std::string& path)
{
    if (!CLoadExportBlackWhite::isInFolder(path, CLoadExportBlackWhite::listFolder()))
        return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace DVRIP
}  // namespace Zolva
