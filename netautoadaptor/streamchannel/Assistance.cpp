#include "netautoadaptor/streamchannel/Assistance.h"

#include <unistd.h>

#include <chrono>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaClock.h"
#include "netautoadaptor/NaaLog.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::CGuard;

CChannelHandler::CChannelHandler(int priority, int policy, int index, int count)
    : Infra::CThread("ChannelHandler", priority, policy), m_index(index), m_count(count)
{
}

CChannelHandler::~CChannelHandler()
{
    if (!isThreadOver()) {
        cancelThread();
        wake();
        destroyThread();
    }
}

uint64_t CChannelHandler::phaseBase(uint64_t now, int64_t period, int index, int count)
{
    const uint64_t p = static_cast<uint64_t>(period);
    return (now / p) * p + p * static_cast<uint64_t>(index) / static_cast<uint64_t>(count);
}

void CChannelHandler::restartSchedule(uint64_t now)
{
    m_timeBase = phaseBase(now, m_period, m_index, m_count);
    m_tickCount = 0;
}

int CChannelHandler::startThread()
{
    if (m_period <= 0 || m_count <= 0)
        return -1;
    restartSchedule(naaMicroSecond());
    return createThread() ? 0 : -1;
}

int CChannelHandler::addChannel(const Memory::TSharedPtr<CStreamChannel>& channel, const TickProc& tick,
                                const DumpProc& dump, const IdleProc& idle)
{
    CGuard guard(m_mutex);
    StreamChannel* entry = new StreamChannel;
    entry->channel = channel;
    entry->tick = tick;
    entry->dump = dump;
    entry->idle = idle;
    m_channels.add(entry);
    if (m_channels.size() == 1)
        return startThread();
    // A sleeping worker takes the new channel at its next deadline.
    wake();
    return 0;
}

void CChannelHandler::wake()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_woken = true;
    }
    m_wakeSignal.notify_one();
}

size_t CChannelHandler::channelCount()
{
    CGuard guard(m_mutex);
    return m_channels.size();
}

void CChannelHandler::dumpChannels()
{
    CGuard guard(m_mutex);
    for (size_t i = 0; i < m_channels.size(); ++i) {
        if (!m_channels[i]->dump.empty())
            m_channels[i]->dump();
    }
}

int64_t CChannelHandler::nextWait(uint64_t now)
{
    const int64_t period = m_period;
    int64_t wait = (m_tickCount + 1) * period + static_cast<int64_t>(m_timeBase) - static_cast<int64_t>(now);
    if (wait < -20 * period || wait > 20 * period) {
        restartSchedule(now);
        wait = period;
    }
    return wait;
}

bool CChannelHandler::runRound()
{
    CGuard guard(m_mutex);
    bool idle = true;
    size_t i = 0;
    while (i < m_channels.size()) {
        StreamChannel* entry = m_channels[i];
        // The entry stays in place while its tick runs: only this thread
        // removes entries, and adding only appends.
        TickProc tick = entry->tick;
        IdleProc waits = entry->idle;
        int state = 0;
        m_mutex.leave();
        tick(state);
        const bool channelIdle = state != 0 && !waits.empty() && waits();
        m_mutex.enter();
        if (state != 0) {
            idle = idle && channelIdle;
            ++i;
            continue;
        }
        m_channels.removeAt(static_cast<int>(i));
        if (m_channels.empty()) {
            cancelThread();
            return false;
        }
    }
    return idle;
}

void CChannelHandler::sleepUntilWoken()
{
    {
        std::unique_lock<std::mutex> guard(m_wakeLock);
        // Bounded, so that nothing hangs on a wake that never comes.
        if (!m_woken && looping()) {
            ++m_idleSleeps;
            m_wakeSignal.wait_for(guard, std::chrono::seconds(1), [this] { return m_woken || !looping(); });
        }
    }
    // The slot order stays: the worker ticks again at the first deadline
    // of its schedule after now.
    const uint64_t now = naaMicroSecond();
    const int64_t period = m_period;
    if (period <= 0 || now < m_timeBase) {
        restartSchedule(now);
        return;
    }
    m_tickCount = static_cast<int64_t>((now - m_timeBase) / static_cast<uint64_t>(period));
}

void CChannelHandler::threadProc()
{
    while (looping()) {
        ++m_tickCount;
        {
            // Data that arrives from here on is seen by this round or wakes
            // the worker from the sleep below.
            std::lock_guard<std::mutex> guard(m_wakeLock);
            m_woken = false;
        }
        const bool idle = runRound();
        if (!looping())
            break;
        if (idle)
            sleepUntilWoken();
        const int64_t wait = nextWait(naaMicroSecond());
        if (wait >= 1000)
            Infra::CThread::sleep(static_cast<int>(wait / 1000));
    }
}

CAssistanceImp* CAssistanceImp::instance()
{
    static CAssistanceImp* pool = new CAssistanceImp;
    return pool;
}

void CAssistanceImp::setThreadOption(int priority, int policy)
{
    CGuard guard(m_mutex);
    m_options.priority = priority;
    m_options.policy = policy;
}

int CAssistanceImp::setSlot(int milliSeconds, bool noClamp)
{
    CGuard guard(m_mutex);
    if (!noClamp) {
        if (milliSeconds < 1)
            milliSeconds = 1;
        if (milliSeconds > 40)
            milliSeconds = 40;
    }
    m_options.slot = milliSeconds;
    if (m_initialised) {
        for (CChannelHandler* w : m_workers)
            w->setPeriod(milliSeconds * 1000);
    }
    return 0;
}

int CAssistanceImp::processorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n >= 1 ? static_cast<int>(n) : 1;
}

int CAssistanceImp::workerCount(int threadNum, int processors)
{
    if (processors < 1)
        processors = 1;
    if (threadNum > 0)
        return threadNum;
    if (threadNum == 0)
        return processors;
    return -threadNum * processors;
}

int CAssistanceImp::init(int threadNum)
{
    if (m_initialised)
        return 0;
    CGuard guard(m_mutex);
    if (m_initialised)
        return 0;
    const int n = workerCount(threadNum, processorCount());
    if (m_workers.empty()) {
        for (int i = 0; i < n; ++i) {
            CChannelHandler* w = new CChannelHandler(m_options.priority, m_options.policy, i, n);
            w->setPeriod(m_options.slot * 1000);
            m_workers.push_back(w);
        }
    }
    m_initialised = true;
    m_options.threadNum = n;
    return 0;
}

int CAssistanceImp::getOptions(AssistanceOptions& options)
{
    CGuard guard(m_mutex);
    options = m_options;
    return 0;
}

int CAssistanceImp::addChannel(const Memory::TSharedPtr<CStreamChannel>& channel,
                               const CChannelHandler::TickProc& tick, const CChannelHandler::DumpProc& dump,
                               const CChannelHandler::IdleProc& idle, CChannelHandler** worker)
{
    CGuard guard(m_mutex);
    ZOLVA_ASSERT_MSG(!m_workers.empty(), "Please initialize Assistance first\n");
    CChannelHandler* w = m_workers[m_next % m_workers.size()];
    ++m_next;
    if (worker != nullptr)
        *worker = w;
    return w->addChannel(channel, tick, dump, idle);
}

size_t CAssistanceImp::workerSize()
{
    CGuard guard(m_mutex);
    return m_workers.size();
}

CChannelHandler* CAssistanceImp::worker(size_t index)
{
    CGuard guard(m_mutex);
    return index < m_workers.size() ? m_workers[index] : nullptr;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
