#include "mediaparser/fileanalzyer/IndexList.h"

#include <cstring>
#include <new>

#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

namespace {

bool indexable(int32_t valid)
{
    return valid == 0 || valid == 4 || valid == 8;
}

} // namespace

SP_FRAME_INFO_EX companionOf(const FrameIndexEntry& entry)
{
    SP_FRAME_INFO_EX ex{};
    ex.fileoffset = entry.frameOffset;
    ex.fileindex = entry.indexNumber;
    return ex;
}

bool matchesFrameTypeMask(const FILE_INDEX_INFO& unit, int32_t mask)
{
    if (mask == -1)
        return true;
    const SP_FRAME_INFO& f = unit.frame;
    if (f.frametype == 1)
        return f.framesubtype >= 0 && f.framesubtype <= 2 && (mask & (1 << f.framesubtype)) != 0;
    if (f.frametype == 2)
        return (mask & 0x08) != 0;
    if (f.frametype == 3)
        return (mask & 0x10) != 0;
    return false;
}

CIndexList::~CIndexList()
{
    CSPAutoMutexLock guard(m_lock);
    delete[] m_units;
    delete[] m_companions;
    m_units = nullptr;
    m_companions = nullptr;
}

int32_t CIndexList::capacity() const
{
    CSPAutoMutexLock guard(m_lock);
    return m_capacity;
}

int CIndexList::grow()
{
    CSPAutoMutexLock guard(m_lock);
    if (m_capacity >= kMaxEntries)
        return kSPNoMemory;
    const int32_t capacity = m_capacity * 2;
    FILE_INDEX_INFO* units = new (std::nothrow) FILE_INDEX_INFO[capacity]();
    SP_FRAME_INFO_EX* companions = nullptr;
    if (units && m_companions)
        companions = new (std::nothrow) SP_FRAME_INFO_EX[capacity]();
    if (!units || (m_companions && !companions)) {
        delete[] units;
        delete[] companions;
        return kSPNoMemory;
    }
    const int32_t n = m_count.load(std::memory_order_relaxed);
    std::memcpy(units, m_units, sizeof(FILE_INDEX_INFO) * size_t(n));
    delete[] m_units;
    m_units = units;
    if (companions) {
        std::memcpy(companions, m_companions, sizeof(SP_FRAME_INFO_EX) * size_t(n));
        delete[] m_companions;
        m_companions = companions;
    }
    m_capacity = capacity;
    return kSPOk;
}

int CIndexList::addIndex(FrameIndexEntry* entry, const SP_FRAME_INFO* frame, const SP_FRAME_INFO_EX* ex)
{
    if (!entry || !frame || !indexable(frame->valid))
        return kSPBadParam;
    if (!m_units || (ex && !m_companions)) {
        CSPAutoMutexLock guard(m_lock);
        if (!m_units)
            m_units = new (std::nothrow) FILE_INDEX_INFO[m_capacity]();
        if (ex && !m_companions)
            m_companions = new (std::nothrow) SP_FRAME_INFO_EX[m_capacity]();
        if (!m_units || (ex && !m_companions))
            return kSPNoMemory;
    }
    // Only this thread changes the count.
    const int32_t n = m_count.load(std::memory_order_relaxed);
    if (n >= m_capacity) {
        const int r = grow();
        if (r != kSPOk)
            return r;
    }
    entry->indexNumber = n;
    m_units[n].entry = *entry;
    m_units[n].frame = *frame;
    if (ex && m_companions)
        m_companions[n] = *ex;
    m_count.store(n + 1, std::memory_order_release);
    return kSPOk;
}

int CIndexList::getIndex(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) const
{
    CSPAutoMutexLock guard(m_lock);
    if (!entry || !frame)
        return kSPBadParam;
    const int32_t n = count();
    if (n == 0 || !m_units)
        return kSPIndexEmpty;
    if (number < 0 || number >= n)
        return kSPIndexOutOfRange;
    *frame = m_units[number].frame;
    *entry = m_units[number].entry;
    if (ex && m_companions)
        *ex = m_companions[number];
    return kSPOk;
}

int CIndexList::countByType(int32_t mask, int32_t* count) const
{
    if (!count)
        return kSPBadParam;
    CSPAutoMutexLock guard(m_lock);
    const int32_t n = this->count();
    int32_t matching = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (matchesFrameTypeMask(m_units[i], mask))
            ++matching;
    }
    *count = matching;
    return kSPOk;
}

int CIndexList::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                                 int32_t* count) const
{
    if (!count)
        return kSPBadParam;
    CSPAutoMutexLock guard(m_lock);
    int32_t matching = 0;
    countByType(mask, &matching);
    const int32_t take = wanted < 0 ? 0 : (matching < wanted ? matching : wanted);
    const int32_t n = this->count();
    int32_t copied = 0;
    for (int32_t i = 0; i < n && copied < take; ++i) {
        if (!matchesFrameTypeMask(m_units[i], mask))
            continue;
        if (entries)
            entries[copied] = m_units[i].entry;
        if (frames)
            frames[copied] = m_units[i].frame;
        ++copied;
    }
    *count = copied;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
