// CThread: base of every long-running thread. A subclass supplies
// threadProc, which loops while looping() is true; the owner starts it with
// createThread and stops it with destroyThread (stop and wait) or
// cancelThread (stop without waiting). The object may be started again after
// its body has ended. A subclass whose procedure uses its own members stops
// the thread in its own destructor first (as CThreadLite does).
//
// CThreadLite runs a callable instead of a subclass's procedure.
#pragma once

#include "infra/infra3/Function.h"

namespace Zolva {
namespace Infra {

struct ThreadInternal;

class CThread {
public:
    enum {
        policyNormal = 0,
        policyRealtime = 1,
        priorTop = 1,
        priorDefault = 64,
        priorBottom = 127,
    };

    // `name` is cut to 31 characters; null reads "Nonamed". `priority` runs
    // from 1 (highest) to 127 (lowest); `stackSize` 0 is the platform default.
    explicit CThread(const char* name, int priority = priorDefault, int policy = policyNormal,
                     int stackSize = 0);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when the thread is still looping or could not be started. A
    // refused priority is only reported: the thread runs at the priority it got.
    bool createThread();
    // Clears looping and waits for the body to end (returns at once when
    // called from the thread itself). False when never started, already ended
    // or already being destroyed.
    bool destroyThread();
    // Clears looping without waiting; false when the thread is not looping.
    bool cancelThread();
    // True when the body is not running and looping is false.
    bool isThreadOver() const;
    bool looping() const;
    // The OS id, -1 before the body has started.
    int getThreadID() const;
    const char* getThreadName() const;
    void setThreadName(const char* name);
    // Watchdog deadline: now + milliseconds, or none for 0.
    void setTimeout(unsigned int milliseconds);

    static int getCurrentThreadID();
    static void sleep(int milliseconds);

    // Mapping of (policy, priority) to the scheduling classes: 15
    // time-critical, 2 highest, 1 above normal, 0 normal, -1 below normal,
    // -2 lowest, -15 idle.
    static int platformPriority(int policy, int priority);

protected:
    virtual void threadProc() = 0;

private:
    friend struct ThreadInternal;
    ThreadInternal* m_internal;
};

class CThreadLite : public CThread {
public:
    using ThreadProc = TFunction1<void, CThread*>;

    explicit CThreadLite(const ThreadProc& proc, const char* name, int priority = priorDefault,
                         int policy = policyNormal, int stackSize = 0);
    ~CThreadLite() override;

protected:
    // Calls the procedure once; it loops on looping() itself.
    void threadProc() override;

private:
    ThreadProc* m_proc;
};

} // namespace Infra
} // namespace Zolva
