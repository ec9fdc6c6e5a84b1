#include "rpcserver/comm/PtzOrder.h"

#include <cassert>

#include "infra/infra3/Ticks.h"
#include "infra/infra3/Timer.h"

namespace Zolva {
namespace RPCServer {

namespace {
constexpr uint64_t kStaleMs = 30000;
constexpr unsigned int kSweepPeriodMs = 10000;
constexpr unsigned int kSweepTimeoutMs = 60000;
} // namespace

bool isSeqBefore(unsigned int a, unsigned int b)
{
    if (a < 63 && b > 192)
        return false;
    return a < b;
}

int SequeueWrapper::insert(const ReqSeqNode& node)
{
    int pos;
    if (m_count == m_max_size) {
        if (isSeqBefore(node.seq, m_queue[0].seq))
            return -1;
        pos = 0;
    } else {
        pos = m_max_size - m_count - 1;
        ++m_count;
    }
    m_queue[pos] = node;
    while (pos < m_max_size - 1 && !isSeqBefore(m_queue[pos].seq, m_queue[pos + 1].seq)) {
        std::swap(m_queue[pos], m_queue[pos + 1]);
        ++pos;
    }
    return pos;
}

const ReqSeqNode& SequeueWrapper::at(int index) const
{
    assert(index >= 0 && index < m_max_size && "idx < m_max_size");
    return m_queue[index];
}

COrderHelper::COrderHelper(Callback callback, uint64_t now)
    : m_callback(std::move(callback)), m_queue(new SequeueWrapper), m_last(now)
{
}

bool COrderHelper::push(unsigned int seq8, const Json::Value& request, bool isStart, const Memory::CPacket& data,
                        uint64_t now)
{
    m_last = now;
    ReqSeqNode node;
    node.seq = seq8 & 0xFF;
    node.request = request;
    node.data = data;
    node.isStart = isStart;
    const int pos = m_queue->insert(node);
    if (pos < 0)
        return false;
    bool r = m_callback(request, data, isStart);
    if (!isStart)
        return r;
    for (int i = pos + 1; i < SequeueWrapper::m_max_size; ++i) {
        const ReqSeqNode& next = m_queue->at(i);
        if (next.isStart)
            continue;
        if (r)
            r = m_callback(next.request, data, false);
        break;
    }
    return r;
}

bool COrderHelper::isStale(uint64_t now) const
{
    return now - m_last > kStaleMs;
}

COrderBook::COrderBook(Clock clock) : m_clock(clock) {}

COrderBook::~COrderBook() = default;

bool COrderBook::push(Kind kind, const void* owner, uint32_t seq, const Json::Value& request, bool isStart,
                      const COrderHelper::Callback& callback)
{
    Infra::CGuard guard(m_mutex);
    std::unique_ptr<COrderHelper>& helper = map(kind)[{owner, seq >> 8}];
    if (!helper)
        helper.reset(new COrderHelper(callback, m_clock()));
    return helper->push(seq & 0xFF, request, isStart, Memory::CPacket(), m_clock());
}

void COrderBook::sweep()
{
    Infra::CGuard guard(m_mutex);
    const uint64_t now = m_clock();
    for (Map* m : {&m_moves, &m_actions})
        for (auto it = m->begin(); it != m->end();)
            it = it->second && it->second->isStale(now) ? m->erase(it) : std::next(it);
}

void COrderBook::forget(const void* owner)
{
    Infra::CGuard guard(m_mutex);
    for (Map* m : {&m_moves, &m_actions})
        for (auto it = m->begin(); it != m->end();)
            it = it->first.first == owner ? m->erase(it) : std::next(it);
}

size_t COrderBook::helpers(Kind kind)
{
    Infra::CGuard guard(m_mutex);
    return map(kind).size();
}

COrderBook& ptzOrderBook()
{
    // Never destroyed: a session may still end while the program exits.
    static COrderBook* const book = [] {
        COrderBook* b = new COrderBook(&Infra::getCurrentMilliSecond);
        static Infra::CTimer* const timer = new Infra::CTimer("PTZOrder");
        timer->start(Infra::CTimer::Proc(&COrderBook::onTimer, b), 0, kSweepPeriodMs, 0, kSweepTimeoutMs);
        return b;
    }();
    return *book;
}

} // namespace RPCServer
} // namespace Zolva
