// Runs the test process out of descriptors: the soft limit is lowered (so
// that filling it is cheap) and every free number below it is taken, until
// the next open fails with EMFILE as under a flood of connections. The
// limit and the numbers are given back when the object goes.
//
// In a sanitized build, UBSan checks the type of the object behind each
// call, and a type its small cache does not hold is read through a pipe:
// with the table full that fails and ends the process. Whatever runs while
// the table is full must have run once before it was filled.
// Header-only, as TestSupport.h.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace Zolva {
namespace TestSupport {

class CDescriptorFill {
public:
    CDescriptorFill() = default;
    ~CDescriptorFill() { release(); }
    CDescriptorFill(const CDescriptorFill&) = delete;
    CDescriptorFill& operator=(const CDescriptorFill&) = delete;

    // True once no descriptor is left below the lowered limit.
    bool fill(rlim_t limit = 256)
    {
        if (!m_lowered) {
            if (::getrlimit(RLIMIT_NOFILE, &m_original) != 0)
                return false;
            rlimit lowered = m_original;
            if (lowered.rlim_cur > limit)
                lowered.rlim_cur = limit;
            if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
                return false;
            m_lowered = true;
        }
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return errno == EMFILE;
            m_fds.push_back(fd);
        }
    }

    // Gives back every number taken and the limit.
    void release()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_original);
        m_lowered = false;
    }

private:
    rlimit m_original{};
    bool m_lowered = false;
    std::vector<int> m_fds;
};

} // namespace TestSupport
} // namespace Zolva
