// CAssistanceImp: the pool of periodic worker threads that drives every
// stream channel of the process. Each worker ("ChannelHandler") ticks its
// channels once per slot period against absolute deadlines; the workers'
// deadlines are spread evenly over one period; new channels go to the
// workers round-robin. A worker whose channels all wait for data (each says
// so through its idle procedure) sleeps until one of them wakes it, and
// ticks again at the next deadline of its schedule. Created on first use,
// configured once by the library's initialiser, never shrinks. Thread-safe;
// lock order: the pool's mutex, then a worker's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"
#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/RandomArray.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CStreamChannel;

struct AssistanceOptions {
    int32_t threadNum = 0;
    int32_t priority = 64;
    int32_t policy = 0;
    int32_t slot = 10;  // ms
};

// One worker thread and the channels it ticks.
class CChannelHandler : public Infra::CThread {
public:
    // state out: 0 closed (the entry goes), anything else kept; answers
    // the bytes sent.
    using TickProc = Infra::TFunction1<int, int&>;
    using DumpProc = Infra::TFunction0<void>;
    // True while the channel has nothing to send until its owner wakes the
    // worker (wake()); a channel without one is ticked on every deadline.
    using IdleProc = Infra::TFunction0<bool>;

    CChannelHandler(int priority, int policy, int index, int count);
    ~CChannelHandler() override;

    void setPeriod(int microSeconds) { m_period = microSeconds; }
    int getPeriod() const { return m_period; }
    int addChannel(const Memory::TSharedPtr<CStreamChannel>& channel, const TickProc& tick, const DumpProc& dump,
                   const IdleProc& idle = IdleProc());
    size_t channelCount();
    void dumpChannels();
    // Data arrived for one of the channels (or one closed): an idle worker
    // ticks again at its next deadline. Any thread.
    void wake();
    // Rounds that found every channel idle and slept (for the tests).
    uint64_t idleSleeps() const { return m_idleSleeps.load(); }

    // The first deadline of worker `index` of `count` at `now` (µs).
    static uint64_t phaseBase(uint64_t now, int64_t period, int index, int count);
    // Microseconds to wait before the next round; resynchronises the time
    // base when the clock jumped or the worker fell far behind.
    int64_t nextWait(uint64_t now);
    uint64_t timeBase() const { return m_timeBase; }
    void restartSchedule(uint64_t now);

protected:
    void threadProc() override;

private:
    struct StreamChannel : public CArrayItem<0> {
        Memory::TSharedPtr<CStreamChannel> channel;
        TickProc tick;
        DumpProc dump;
        IdleProc idle;
    };

    int startThread();
    // One tick of every channel; true when each of them is idle.
    bool runRound();
    // Waits for wake() (at most a second); then the schedule's next
    // deadline is the first one after now.
    void sleepUntilWoken();

    std::atomic<int> m_period{10000};
    int64_t m_tickCount = 0;
    int m_index;
    int m_count;
    uint64_t m_timeBase = 0;
    Infra::CMutex m_mutex;
    CRandomArray<StreamChannel, 0, DeallocatorDelete> m_channels;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_woken = false;
    std::atomic<uint64_t> m_idleSleeps{0};
};

class CAssistanceImp {
public:
    static CAssistanceImp* instance();

    void setThreadOption(int priority, int policy);
    int setSlot(int milliSeconds, bool noClamp = false);
    int init(int threadNum);
    int getOptions(AssistanceOptions& options);
    // The channel goes to the next worker in turn, which is handed back
    // through `worker` when asked for.
    int addChannel(const Memory::TSharedPtr<CStreamChannel>& channel, const CChannelHandler::TickProc& tick,
                   const CChannelHandler::DumpProc& dump,
                   const CChannelHandler::IdleProc& idle = CChannelHandler::IdleProc(),
                   CChannelHandler** worker = nullptr);

    // Workers for a thread-count setting: positive as given, 0 the
    // processor count, negative that many times the processor count.
    static int workerCount(int threadNum, int processors);
    static int processorCount();

    size_t workerSize();
    CChannelHandler* worker(size_t index);

private:
    CAssistanceImp() = default;

    AssistanceOptions m_options;
    Infra::CMutex m_mutex;
    std::vector<CChannelHandler*> m_workers;
    std::atomic<bool> m_initialised{false};
    uint32_t m_next = 0;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
