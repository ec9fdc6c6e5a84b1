// CSemaphore: a counting semaphore (at most 2147483647 counts) with
// unlimited, timed and non-blocking waits. Timed waits run on the monotonic
// clock, so setting the wall clock does not stretch or cut them.
#pragma once

namespace Zolva {
namespace Infra {

class CSemaphore {
public:
    explicit CSemaphore(int initialCount = 0);
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // 0 when a count was taken, -1 on failure.
    int pend();
    // Waits at most `timeoutMs`; 0 when a count was taken, -1 on time-out.
    int pend(unsigned int timeoutMs);
    // 0 when a count was available now, -1 otherwise.
    int tryPend();
    // 0 on success, -1 at the maximum count.
    int post();

private:
    struct Internal;
    Internal* m_internal;
};

} // namespace Infra
} // namespace Zolva
