// CSPThread: one system thread that runs a subclass's body once. The body
// polls isRunning() and returns when stop() clears it; stop() waits for the
// body without a time limit. A subclass calls stop() in its own destructor,
// so that the body never runs on a half-destroyed object.
#pragma once

#include <atomic>
#include <cstdint>

#include <pthread.h>

namespace Zolva {
namespace StreamParser {

class CSPThread {
public:
    CSPThread() = default;
    virtual ~CSPThread();
    CSPThread(const CSPThread&) = delete;
    CSPThread& operator=(const CSPThread&) = delete;

    // Starts the thread; true when it was made, even if its body has already
    // stopped it again. False, and nothing started, when a thread was started
    // before and not stopped yet, or none could be made.
    bool start();
    // Clears the run flag and waits for the body to return. 0; the wait's
    // error code when it fails (EDEADLK when called from the body itself,
    // which then must return by itself; the thread is left to end alone).
    int stop();

    bool isStarted() const { return m_started.load(); }
    // The system id of the thread, 0 before it has begun.
    int32_t threadId() const { return m_threadId.load(); }
    // True on the started thread itself (its body and what the body calls).
    bool isCurrentThread() const;

protected:
    // The thread's work; runs once per start().
    virtual void threadBody() = 0;
    bool isRunning() const { return m_run.load(); }

private:
    static void* entry(void* self);

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_run{false};
    pthread_t m_handle{};
    bool m_haveHandle = false;
    std::atomic<int32_t> m_threadId{0};
};

} // namespace StreamParser
} // namespace Zolva
