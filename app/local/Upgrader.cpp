#include "app/local/Upgrader.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "app/local/LocalLog.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace Manager {

CUpgrader::CUpgrader() = default;

CUpgrader::~CUpgrader()
{
    closeFile();
}

void CUpgrader::destroy()
{
    delete this;
}

Infra::CVersion CUpgrader::getVersion()
{
    return Infra::CVersion("CUpgrader", 1, 0, 0, "", __DATE__);
}

std::string CUpgrader::outputPath()
{
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return std::string();
    }
    std::string path(cwd);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + "Upgrade/LibTest.exe";
}

void CUpgrader::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CUpgrader::prepare()
{
    const std::string path = outputPath();
    if (path.empty()) {
        LOCAL_LOG(Infra::printLevelError, "Upgrader cannot read the current directory\n");
        return false;
    }
    Infra::CGuard guard(m_lock);
    closeFile();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        return false;
    }
    m_pieces.clear();
    m_size = 0;
    return true;
}

bool CUpgrader::appendData(const Memory::CPacket& packet, int)
{
    if (packet.size() > UINT_MAX) {
        return false;
    }
    return appendBuffer(packet.getBuffer(), static_cast<unsigned int>(packet.size()));
}

bool CUpgrader::appendBuffer(const void* data, unsigned int length)
{
    if (data == nullptr && length != 0) {
        return false;
    }
    Infra::CGuard guard(m_lock);
    if (m_size + length > maxPackageSize) {
        LOCAL_LOG(Infra::printLevelError, "Upgrader package larger than %llu bytes refused\n",
                  static_cast<unsigned long long>(maxPackageSize));
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_pieces.emplace_back(bytes, bytes + length);
    m_size += length;
    return true;
}

bool CUpgrader::setFile(const char*)
{
    return true;
}

bool CUpgrader::cancel()
{
    Infra::CGuard guard(m_lock);
    m_pieces.clear();
    m_size = 0;
    return true;
}

bool CUpgrader::execute(int)
{
    Infra::CGuard guard(m_lock);
    if (m_fd < 0) {
        return false;
    }
    bool ok = true;
    for (const std::vector<uint8_t>& piece : m_pieces) {
        const uint8_t* p = piece.data();
        size_t left = piece.size();
        while (ok && left > 0) {
            ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (!ok) {
            break;
        }
    }
    if (!ok) {
        LOCAL_LOG(Infra::printLevelError, "Upgrader write failed, errno=%d\n", errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

bool CUpgrader::check(Json::Value&)
{
    return true;
}

bool CUpgrader::start()
{
    return true;
}

bool CUpgrader::setUrl(const char*, const CheckInfo&)
{
    return true;
}

} // namespace Manager
} // namespace Zolva
