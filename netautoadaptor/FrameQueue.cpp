#include "netautoadaptor/FrameQueue.h"

#include <cstring>

#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SharedOptions.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelFatal;
using Infra::printLevelInfo;
using Infra::printLevelWarn;

#define UI_ARGS                                                                                        \
    static_cast<const void*>(this), m_options->userInfo().channel, m_options->userInfo().stream, \
        m_options->userInfo().uid

namespace {

bool isNormalLevel(int level) { return level >= levelKey && level <= levelLowest; }

uint32_t sizeOf(const CFrameQueue::FramePtr& frame)
{
    int n = frame->getLength();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

CFrameQueue::CFrameQueue(const CSharedOptions* options, uint32_t capacity)
    : m_options(options), m_capacity(capacity)
{
}

CFrameQueue::~CFrameQueue() { reset(); }

bool CFrameQueue::tailDropAdmits(int level)
{
    const bool admit = level == levelKey ||
                       (m_options->test(ALG_LEVEL_DROP) && level < m_tailDrop) ||
                       (m_options->test(ALG_LGOP_REFI) && level == m_options->lgopRefLevel() && m_tailDrop != 1);
    if (admit)
        m_tailDrop = 0;
    return admit;
}

int CFrameQueue::pushFrame(const FramePtr& frame)
{
    if (!frame)
        return -1;
    const int level = frame->getLevel();
    const uint32_t size = sizeOf(frame);
    if (isNormalLevel(level)) {
        if (m_tailDrop > 0 && !tailDropAdmits(level)) {
            NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]TailDrop:%d, level:%d, length:%d\n", UI_ARGS, m_tailDrop, level,
                    static_cast<int>(size));
            return -1;
        }
        m_bytes[level] += size;
        m_counts[level] += 1;
        m_normal.push_back(frame);
    } else if (level == levelPriority) {
        m_priorityBytes += size;
        m_priorityCount += 1;
        m_priority.push_back(frame);
    } else {
        NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]Unknown frame level:%d\n", UI_ARGS, level);
        return -1;
    }
    m_bytes[0] += size;
    m_counts[0] += 1;
    return 0;
}

void CFrameQueue::countOut(int level, uint32_t size)
{
    if (isNormalLevel(level)) {
        m_bytes[level] -= size;
        m_counts[level] -= 1;
    } else {
        m_priorityBytes -= size;
        m_priorityCount -= 1;
    }
    m_bytes[0] -= size;
    m_counts[0] -= 1;
}

int CFrameQueue::popFrame(FramePtr& frame)
{
    std::list<FramePtr>& list = !m_priority.empty() ? m_priority : m_normal;
    if (list.empty())
        return -1;
    frame = list.front();
    list.pop_front();
    // The length is the frame's total, which consuming it never changes,
    // so it matches what was counted in.
    countOut(&list == &m_priority ? levelPriority : frame->getLevel(), sizeOf(frame));
    return 0;
}

int CFrameQueue::getFrame(FramePtr& frame) const
{
    const std::list<FramePtr>& list = !m_priority.empty() ? m_priority : m_normal;
    if (list.empty())
        return -1;
    frame = list.front();
    return 0;
}

int CFrameQueue::frameSize(int level) const
{
    if (level == 0)
        return static_cast<int>(m_counts[0]);
    if (level == levelPriority)
        return static_cast<int>(m_priorityCount);
    if (isNormalLevel(level))
        return static_cast<int>(m_counts[level]);
    return -1;
}

int CFrameQueue::dataLength(int level) const
{
    if (level == 0)
        return static_cast<int>(m_bytes[0]);
    if (level == levelPriority)
        return static_cast<int>(m_priorityBytes);
    if (isNormalLevel(level))
        return static_cast<int>(m_bytes[level]);
    return -1;
}

uint64_t CFrameQueue::frameDelay(uint64_t now) const
{
    if (m_normal.empty())
        return 0;
    return now - m_normal.front()->getTimeStamp();
}

int CFrameQueue::topLevel() const
{
    for (int l = levelLowest; l >= levelKey; --l) {
        if (m_counts[l] != 0)
            return l;
    }
    return 0;
}

int CFrameQueue::setShieldLevel(int level)
{
    if (!isNormalLevel(level))
        return -1;
    m_shield[level] = true;
    return 0;
}

void CFrameQueue::reset()
{
    m_normal.clear();
    m_priority.clear();
    std::memset(m_bytes, 0, sizeof(m_bytes));
    std::memset(m_counts, 0, sizeof(m_counts));
    m_priorityBytes = 0;
    m_priorityCount = 0;
    std::memset(m_shield, 0, sizeof(m_shield));
    m_tailDrop = 0;
}

int CFrameQueue::clearGTLevel(int level)
{
    if (m_counts[0] == 0)
        return 0;
    if (level == 0) {
        const uint32_t n = m_counts[0] - m_priorityCount;
        if (n == 0)
            return 0;
        NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Clear All Normal:%u, Key:%u, Pri:%u\n", UI_ARGS, n, m_counts[1],
                m_priorityCount);
        for (int l = levelKey; l <= levelLowest; ++l) {
            m_bytes[l] = 0;
            m_counts[l] = 0;
        }
        m_counts[0] = m_priorityCount;
        m_bytes[0] = m_priorityBytes;
        m_normal.clear();
        m_tailDrop = 0;
        return static_cast<int>(n);
    }
    if (isNormalLevel(level)) {
        uint32_t n = 0;
        for (int l = topLevel(); l > level; --l)
            n += m_counts[l];
        if (n == 0)
            return 0;
        if (!m_normal.empty() && m_normal.back()->getLevel() > level)
            m_tailDrop = m_normal.back()->getLevel();
        uint32_t dropped = 0;
        auto it = m_normal.end();
        while (dropped < n && it != m_normal.begin()) {
            --it;
            const int l = (*it)->getLevel();
            if (l > level) {
                countOut(l, sizeOf(*it));
                it = m_normal.erase(it);
                ++dropped;
                if (l < m_tailDrop)
                    m_tailDrop = l;
            }
        }
        NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]K:%u, ND:%u, RD:%u, GTL:%d, TL:%d\n", UI_ARGS, m_counts[1], n, dropped,
                level, m_tailDrop);
        return static_cast<int>(dropped);
    }
    if (level == levelPriority) {
        if (m_priorityCount == 0)
            return 0;
        const uint32_t n = m_priorityCount;
        m_bytes[0] -= m_priorityBytes;
        m_counts[0] -= m_priorityCount;
        m_priorityBytes = 0;
        m_priorityCount = 0;
        m_priority.clear();
        NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Clear Priority:%u\n", UI_ARGS, n);
        return static_cast<int>(n);
    }
    return 0;
}

int CFrameQueue::clearGOP(int level)
{
    // An empty list has no group to drop; leave any tail drop as it is.
    if (!isNormalLevel(level) || m_normal.empty())
        return 0;
    uint32_t removed = 0;
    int lowest = levelLowest;
    auto it = m_normal.begin();
    while (it != m_normal.end()) {
        const int l = (*it)->getLevel();
        if (removed != 0 && l <= level)
            break;
        countOut(l, sizeOf(*it));
        it = m_normal.erase(it);
        ++removed;
        if (l < lowest)
            lowest = l;
    }
    if (it == m_normal.end())
        m_tailDrop = lowest;
    NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Drop GOP %u\n", UI_ARGS, removed);
    return static_cast<int>(removed);
}

int CFrameQueue::reserveBufferSize(uint32_t size, int level)
{
    auto fits = [&] { return static_cast<uint64_t>(size) + m_bytes[0] <= m_capacity; };
    if (fits())
        return 0;
    if (level == levelKey || (m_options->test(ALG_LGOP_REFI) && level == m_options->lgopRefLevel())) {
        const int r = clearGTLevel(level);
        if (fits())
            return r;
        NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Reserve failed.size:%u ,level:%d, used:%u(%u) KB, cap:%u KB\n", UI_ARGS,
                size, level, m_bytes[0] / 1024, m_bytes[level] / 1024, m_capacity / 1024);
        return -1;
    }
    NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Reserve failed.size:%u ,level:%d, used:%u KB, cap:%u KB\n", UI_ARGS, size,
            level, m_bytes[0] / 1024, m_capacity / 1024);
    if (level != levelPriority)
        m_tailDrop = level;
    return -1;
}

void CFrameQueue::adjustBufferSize(uint32_t capacity)
{
    NAA_LOG(logConfig, "obj:%pUI[%d:%d:%d]used:%u, ori:%u KB, new:%u KB\n", UI_ARGS, m_bytes[0], m_capacity / 1024,
            capacity / 1024);
    if (capacity < m_bytes[0]) {
        int k = m_options->test(ALG_LGOP_REFI) ? m_options->lgopRefLevel() : levelKey;
        while (m_bytes[0] > capacity && clearGOP(k) > 0) {
        }
        if (m_bytes[0] > capacity && k > levelKey) {
            k = levelKey;
            while (m_bytes[0] > capacity && clearGOP(k) > 0) {
            }
        }
        if (m_bytes[0] > capacity)
            clearGTLevel(levelPriority);
        if (m_bytes[0] > capacity)
            NAA_PRINT(printLevelFatal, "obj:%pAll:%u \n", static_cast<const void*>(this), m_bytes[0]);
    }
    m_capacity = capacity;
}

void CFrameQueue::dump() const
{
    char shield[12];
    for (int i = 0; i < 11; ++i)
        shield[i] = m_shield[i] ? '1' : '0';
    shield[11] = '\0';
    NAA_PRINT(printLevelInfo, "obj:%pUI[%d:%d:%d]ShieldSet:%s, Size:%u KB, Count:%u, Buffer Queue Details:\n",
              UI_ARGS, shield, m_bytes[0] / 1024, m_counts[0]);
    for (int l = topLevel(); l >= 2; --l)
        NAA_PRINT(printLevelInfo, "obj:%pLevel:%d, Size:%u, Count:%u\n", static_cast<const void*>(this), l,
                  m_bytes[l], m_counts[l]);
    NAA_PRINT(printLevelInfo, "obj:%pLevel:%d, Size:%u, Count:%u\n", static_cast<const void*>(this), levelPriority,
              m_priorityBytes, m_priorityCount);
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
