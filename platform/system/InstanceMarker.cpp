#include "platform/system/InstanceMarker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Zolva {
namespace Platform {

CInstanceMarker::CInstanceMarker(const std::string& key) : m_path(pathFor(key)) {}

CInstanceMarker::~CInstanceMarker()
{
    release();
}

std::string CInstanceMarker::pathFor(const std::string& key)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/" + key + ".lock";
    // A shared folder: the user id keeps users apart, O_NOFOLLOW and the
    // owner check below keep others' files and links out.
    return "/tmp/" + key + "-" + std::to_string(::getuid()) + ".lock";
}

bool CInstanceMarker::acquire()
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CInstanceMarker::release()
{
    if (m_fd < 0)
        return;
    // Closing drops the lock; the file stays so that no second process can
    // lock a fresh inode while a third still holds the old one.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Platform
} // namespace Zolva
