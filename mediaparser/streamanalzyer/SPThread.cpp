#include "mediaparser/streamanalzyer/SPThread.h"

#include <cerrno>

#include <sys/syscall.h>
#include <unistd.h>

namespace Zolva {
namespace StreamParser {

CSPThread::~CSPThread()
{
    stop();
}

void* CSPThread::entry(void* arg)
{
    CSPThread* self = static_cast<CSPThread*>(arg);
    self->m_threadId = static_cast<int32_t>(::syscall(SYS_gettid));
    self->threadBody();
    return nullptr;
}

bool CSPThread::isCurrentThread() const
{
    return m_started.load() && m_threadId.load() == static_cast<int32_t>(::syscall(SYS_gettid));
}

bool CSPThread::start()
{
    if (m_started) return false;
    // Set before the thread exists: a body that tests them, or stops its own
    // thread, at once must see them.
    m_run = true;
    m_threadId = 0;
    m_haveHandle = true;
    m_started = true;
    if (::pthread_create(&m_handle, nullptr, &CSPThread::entry, this) != 0) {
        m_haveHandle = false;
        m_started = false;
        m_run = false;
        return false;
    }
    // The thread may already have run and stopped itself: it was started.
    return true;
}

int CSPThread::stop()
{
    if (!m_started) return 0;
    m_run = false;
    if (!m_haveHandle) return 0;
    if (::pthread_equal(m_handle, ::pthread_self())) {
        // Joining itself would never end; the thread's resources go when it does.
        ::pthread_detach(m_handle);
        m_haveHandle = false;
        m_started = false;
        return EDEADLK;
    }
    int rc = ::pthread_join(m_handle, nullptr);
    if (rc != 0) return rc;
    m_haveHandle = false;
    m_started = false;
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
