// The calling thread's id and the millisecond sleep (statics of CThread).
#include <cerrno>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Infra {

int CThread::getCurrentThreadID()
{
    static thread_local int tid = static_cast<int>(syscall(SYS_gettid));
    return tid;
}

void CThread::sleep(int milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    timespec req;
    req.tv_sec = milliseconds / 1000;
    req.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

} // namespace Infra
} // namespace Zolva
