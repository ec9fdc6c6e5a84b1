#include "rpcframework/server/RPCThreadPool.h"

#include <list>
#include <new>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/infra3/Thread.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/server/RPCSession.h"

namespace Zolva {
namespace RPCFramework {

namespace {

struct TaskNode {
    CRPCSession* session;
    MessageNodePtr message;
};

struct TaskQueue {
    Infra::CMutex mutex;
    Infra::CSemaphore semaphore{0};
    std::list<TaskNode*> tasks;

    TaskNode* take()
    {
        Infra::CGuard guard(mutex);
        if (tasks.empty())
            return nullptr;
        TaskNode* task = tasks.front();
        tasks.pop_front();
        return task;
    }
};

struct PoolState {
    Infra::CMutex poolMutex;
    Infra::CThreadLite** workers = nullptr;
    unsigned workerCount = 0;
    Infra::CMutex highMutex;
    Infra::CThreadLite* highWorker = nullptr;
    TaskQueue normal;
    TaskQueue high;
};

// Lives for the whole process: workers and sessions may use it up to exit.
PoolState& state()
{
    static PoolState* s = new PoolState;
    return *s;
}

void runQueue(Infra::CThread* thread, TaskQueue& queue)
{
    while (thread->looping()) {
        if (queue.semaphore.pend(1000) != 0)
            continue;
        TaskNode* task = queue.take();
        if (task == nullptr)
            continue;
        task->session->proc_task(task->message);
        delete task;
    }
}

void normalWorker(Infra::CThread* thread)
{
    runQueue(thread, state().normal);
}

void highWorker(Infra::CThread* thread)
{
    runQueue(thread, state().high);
}

void stopThread(Infra::CThreadLite* thread)
{
    if (thread->getThreadID() == Infra::CThread::getCurrentThreadID()) {
        // A worker cannot wait for itself; it ends after its request.
        thread->cancelThread();
        return;
    }
    thread->destroyThread();
    while (!thread->isThreadOver())
        Infra::CThread::sleep(100);
    delete thread;
}

// Takes every queued task out of `queue` and tells its session.
void withdrawAll(TaskQueue& queue)
{
    std::list<TaskNode*> tasks;
    {
        Infra::CGuard guard(queue.mutex);
        tasks.swap(queue.tasks);
    }
    for (TaskNode* task : tasks) {
        CRPCSession* session = task->session;
        delete task;
        session->proc_task_withdrawn();
    }
}

} // namespace

bool CRPCThreadPool::CreateThreadPool(unsigned count)
{
    if (count == 0 || count > MAX_THREADS) {
        RPC_ERROR("The valid RPC thread number range: 0-%d\n", static_cast<int>(MAX_THREADS));
        return false;
    }
    PoolState& s = state();
    bool ok = false;
    {
        Infra::CGuard guard(s.poolMutex);
        if (s.workers != nullptr) {
            RPC_ERROR("Thread pool already created!\n");
            return false;
        }
        s.workers = new (std::nothrow) Infra::CThreadLite*[count]();
        if (s.workers == nullptr) {
            RPC_ERROR("Alloc %d Threads failed!\n", static_cast<int>(count));
        } else {
            s.workerCount = count;
            ok = true;
            for (unsigned i = 0; i < count && ok; ++i) {
                Infra::CThreadLite* t = new (std::nothrow) Infra::CThreadLite(
                    Infra::CThreadLite::ThreadProc(&normalWorker), "RPCFramework", Infra::CThread::priorDefault,
                    Infra::CThread::policyNormal, 0);
                s.workers[i] = t;
                ok = t != nullptr && t->createThread();
            }
            if (ok) {
                Infra::CGuard highGuard(s.highMutex);
                if (s.highWorker != nullptr) {
                    RPC_ERROR("Thread pool already created!\n");
                    ok = false;
                } else {
                    s.highWorker = new (std::nothrow) Infra::CThreadLite(
                        Infra::CThreadLite::ThreadProc(&highWorker), "RPCFramework_HighPriority",
                        Infra::CThread::priorDefault, Infra::CThread::policyNormal, 0);
                    if (s.highWorker == nullptr || !s.highWorker->createThread()) {
                        RPC_ERROR("alloc high priority thread error!\n");
                        ok = false;
                    }
                }
            }
        }
    }
    if (!ok)
        DestroyThreadPool();
    return ok;
}

bool CRPCThreadPool::DestroyThreadPool()
{
    PoolState& s = state();
    {
        Infra::CGuard guard(s.highMutex);
        if (s.highWorker != nullptr) {
            // A worker idles on its queue for up to a second at a time:
            // stopped first, then woken, it ends at once.
            s.highWorker->cancelThread();
            s.high.semaphore.post();
            stopThread(s.highWorker);
            s.highWorker = nullptr;
        }
    }
    {
        Infra::CGuard guard(s.poolMutex);
        if (s.workers != nullptr) {
            for (unsigned i = 0; i < s.workerCount; ++i)
                if (s.workers[i] != nullptr)
                    s.workers[i]->cancelThread();
            for (unsigned i = 0; i < s.workerCount; ++i)
                s.normal.semaphore.post();
            for (unsigned i = 0; i < s.workerCount; ++i)
                if (s.workers[i] != nullptr)
                    stopThread(s.workers[i]);
            delete[] s.workers;
            s.workers = nullptr;
            s.workerCount = 0;
        }
    }
    // No worker will take these any more; their sessions must not wait for
    // them to end.
    withdrawAll(s.normal);
    withdrawAll(s.high);
    return true;
}

bool CRPCThreadPool::IsRunning()
{
    PoolState& s = state();
    Infra::CGuard guard(s.poolMutex);
    return s.workers != nullptr;
}

bool CRPCThreadPool::AddTask(CRPCSession* session, const MessageNodePtr& message, bool high)
{
    if (session == nullptr || !message || message->message.isNull()) {
        RPC_ERROR("Error input, obj[%p] or messageNode[%p] or json is illegal\n", static_cast<void*>(session),
                  static_cast<void*>(message.get()));
        return false;
    }
    PoolState& s = state();
    // Without workers a task would wait for ever and keep its session alive.
    if (!IsRunning())
        return false;
    TaskNode* task = new (std::nothrow) TaskNode{session, message};
    if (task == nullptr)
        return false;
    TaskQueue& queue = high ? s.high : s.normal;
    {
        Infra::CGuard guard(queue.mutex);
        queue.tasks.push_back(task);
    }
    queue.semaphore.post();
    return true;
}

int CRPCThreadPool::ClearTasks(CRPCSession* session)
{
    PoolState& s = state();
    int removed = 0;
    for (TaskQueue* queue : {&s.normal, &s.high}) {
        Infra::CGuard guard(queue->mutex);
        for (auto it = queue->tasks.begin(); it != queue->tasks.end();) {
            if ((*it)->session == session) {
                delete *it;
                it = queue->tasks.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    return removed;
}

} // namespace RPCFramework
} // namespace Zolva
