#include "mediaparser/fileanalzyer/mp4/SampleTables.h"

#include <algorithm>
#include <new>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

// The box's size cut to the bytes left, and how many entries of
// `entrySize` bytes from `entriesAt` it holds at most.
struct TableBox {
    int64_t size;
    uint64_t fits;
};

TableBox tableBox(const uint8_t* box, int64_t left, int entriesAt, int entrySize)
{
    TableBox t;
    t.size = std::min<int64_t>(readBE32(box), left);
    t.fits = t.size > entriesAt ? uint64_t(t.size - entriesAt) / uint64_t(entrySize) : 0;
    return t;
}

// Resizes without throwing; false (and an error line) when memory runs out.
template <class T>
bool allocate(std::vector<T>& v, uint64_t n)
{
    try {
        v.resize(size_t(n));
        return true;
    } catch (const std::bad_alloc&) {
        v.clear();
        SP_LOG(2, "alloc memory failed！\n");
        return false;
    }
}

} // namespace

int64_t CStcoBox::Parse(const uint8_t* box, int64_t left)
{
    if (!box || left < 16) {
        SP_LOG(3, "Stco has no enough data. %d \n", int(left));
        return left;
    }
    m_entrySize = box[4] == 'c' && box[5] == 'o' && box[6] == '6' && box[7] == '4' ? 8 : 4;
    const TableBox t = tableBox(box, left, 16, m_entrySize);
    const uint64_t count = std::min<uint64_t>(readBE32(box + 12), t.fits);
    if (!allocate(m_lsEntry, count))
        return left;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = box + 16 + i * uint64_t(m_entrySize);
        m_lsEntry[i] = m_entrySize == 8 ? readBE64(p) : readBE32(p);
    }
    m_index = 0;
    return t.size;
}

int64_t CStcoBox::GetCurItem()
{
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return -1;
    }
    if (m_index >= m_lsEntry.size()) {
        SP_LOG(6, "Stco end nIndex = %d, EntryCount = %d\n", int(m_index), int(m_lsEntry.size()));
        return -1;
    }
    // An offset no file can reach ends the track like the table's end.
    const uint64_t v = m_lsEntry[m_index++];
    return v > uint64_t(INT64_MAX) ? -1 : int64_t(v);
}

int64_t CStszBox::Parse(const uint8_t* box, int64_t left)
{
    if (!box || left < 20)
        return left;
    const TableBox t = tableBox(box, left, 20, 4);
    m_constantSize = readBE32(box + 12);
    m_sampleCount = readBE32(box + 16);
    m_index = 0;
    if (m_constantSize != 0) {
        m_maxSize = m_constantSize;
        return t.size;
    }
    m_sampleCount = uint32_t(std::min<uint64_t>(m_sampleCount, t.fits));
    if (!allocate(m_lsEntry, m_sampleCount)) {
        m_sampleCount = 0;
        return left;
    }
    for (uint32_t i = 0; i < m_sampleCount; ++i) {
        m_lsEntry[i] = readBE32(box + 20 + uint64_t(i) * 4);
        m_maxSize = std::max(m_maxSize, m_lsEntry[i]);
    }
    return t.size;
}

int64_t CStszBox::GetCurItem()
{
    if (m_index >= m_sampleCount)
        return -1;
    if (m_constantSize != 0) {
        ++m_index;
        return m_constantSize;
    }
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return -1;
    }
    return m_lsEntry[m_index++];
}

int64_t CStscBox::Parse(const uint8_t* box, int64_t left)
{
    if (!box || left < 16)
        return left;
    const TableBox t = tableBox(box, left, 16, 12);
    const uint64_t count = std::min<uint64_t>(readBE32(box + 12), t.fits);
    if (!allocate(m_lsEntry, count))
        return left;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = box + 16 + i * 12;
        m_lsEntry[i] = {readBE32(p), readBE32(p + 4), readBE32(p + 8)};
    }
    // First chunk numbers become run lengths; the last entry runs on.
    for (size_t i = 0; i < m_lsEntry.size(); ++i)
        m_lsEntry[i].run = i + 1 < m_lsEntry.size() ? m_lsEntry[i + 1].run - m_lsEntry[i].run : -1;
    m_entry = 0;
    m_chunksInEntry = 0;
    m_chunksTaken = 0;
    return t.size;
}

int64_t CStscBox::GetCurItem()
{
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return -1;
    }
    // An entry whose first chunk does not follow the one before covers no
    // chunk.
    while (m_entry + 1 < m_lsEntry.size() && m_lsEntry[m_entry].run <= 0)
        ++m_entry;
    const Entry& e = m_lsEntry[m_entry];
    ++m_chunksTaken;
    if (e.run > 0 && ++m_chunksInEntry >= e.run) {
        m_chunksInEntry = 0;
        ++m_entry;
    }
    return e.samplesPerChunk;
}

int64_t CStssBox::Parse(const uint8_t* box, int64_t left)
{
    if (!box || left < 16)
        return left;
    const TableBox t = tableBox(box, left, 16, 4);
    const uint64_t count = std::min<uint64_t>(readBE32(box + 12), t.fits);
    if (!allocate(m_lsEntry, count))
        return left;
    for (uint64_t i = 0; i < count; ++i)
        m_lsEntry[i] = readBE32(box + 16 + i * 4);
    m_index = 0;
    return t.size;
}

int64_t CStssBox::GetCurItem()
{
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return 0;
    }
    return m_index < m_lsEntry.size() ? m_lsEntry[m_index++] : 0;
}

int64_t CSttsBox::Parse(const uint8_t* box, int64_t left)
{
    if (!box || left < 16)
        return left;
    const TableBox t = tableBox(box, left, 16, 8);
    const uint64_t count = std::min<uint64_t>(readBE32(box + 12), t.fits);
    if (!allocate(m_lsEntry, count) || !allocate(m_samplesBefore, count + 1) ||
        !allocate(m_timeBefore, count + 1)) {
        m_lsEntry.clear();
        return left;
    }
    m_totalSamples = 0;
    m_totalDuration = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = box + 16 + i * 8;
        m_lsEntry[i] = {readBE32(p), readBE32(p + 4)};
        m_samplesBefore[i] = m_totalSamples;
        m_timeBefore[i] = m_totalDuration;
        m_totalSamples += m_lsEntry[i].count;
        m_totalDuration += uint64_t(m_lsEntry[i].count) * m_lsEntry[i].delta;
    }
    m_samplesBefore[count] = m_totalSamples;
    m_timeBefore[count] = m_totalDuration;
    m_entry = 0;
    m_takenInEntry = 0;
    return t.size;
}

int64_t CSttsBox::GetCurItem()
{
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return -1;
    }
    while (m_entry < m_lsEntry.size() && m_takenInEntry >= m_lsEntry[m_entry].count) {
        ++m_entry;
        m_takenInEntry = 0;
    }
    if (m_entry >= m_lsEntry.size()) {
        SP_LOG(3, "stts sampleCount error!\n");
        return -1;
    }
    ++m_takenInEntry;
    return m_lsEntry[m_entry].delta;
}

uint64_t CSttsBox::timeBefore(int64_t s) const
{
    if (s <= 1)
        return 0;
    const uint64_t k = uint64_t(s - 1);
    if (k >= m_totalSamples)
        return m_totalDuration;
    // The last entry that starts at or before sample k (0-based).
    const size_t j = size_t(std::upper_bound(m_samplesBefore.begin(), m_samplesBefore.end() - 1, k) -
                            m_samplesBefore.begin()) - 1;
    return m_timeBefore[j] + (k - m_samplesBefore[j]) * m_lsEntry[j].delta;
}

int64_t CSttsBox::GetDurationByIndex(int64_t a, int64_t b) const
{
    if (m_lsEntry.empty()) {
        SP_LOG(2, "m_lsEntry is empty!\n");
        return -1;
    }
    if (b - a <= 0)
        return -1;
    return int64_t(timeBefore(b) - timeBefore(a));
}

} // namespace StreamParser
} // namespace Zolva
