#include "nettransmit/Frame.h"

#include <sys/uio.h>

#include <deque>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace NetTransmit {

using Infra::printLevelError;

#define NT_PRINT(level, format, ...) \
    ZOLVA_PRINT((level), "NetTransmit", "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

struct CFrame::Record {
    bool raw = false;
    int level = 0;
    int value1 = 0;
    int value2 = -1;
    int remaining = 0;
    int length = 0;
    int position = 0;
    int sequence = 0;
    uint64_t timeStamp = 0;
    int64_t value3 = 0;
    std::deque<tagFramePktNode> pieces;
    Memory::CPacket packet;

    void reset()
    {
        raw = false;
        level = 0;
        value1 = 0;
        value2 = -1;
        remaining = 0;
        length = 0;
        position = 0;
        sequence = 0;
        timeStamp = 0;
        value3 = 0;
        pieces.clear();
    }
};

CFrame::CFrame() : m_record(new Record) {}

CFrame::CFrame(const Memory::CPacket& packet) : m_record(new Record)
{
    if (!packet.valid() || packet.getBuffer() == nullptr)
        return;
    tagFramePktNode node;
    node.length = static_cast<int>(packet.size());
    node.currentPos = packet.getBuffer();
    node.packet = packet;
    if (node.length > 0)
        m_record->pieces.push_back(node);
    m_record->remaining = node.length;
    m_record->length = node.length;
    m_record->packet = packet;
}

CFrame::CFrame(const CFrame& other) : NetAutoAdaptor::IMediaFrame(other), m_record(new Record)
{
    copyFrom(*other.m_record);
}

CFrame& CFrame::operator=(const CFrame& other)
{
    if (this != &other)
        copyFrom(*other.m_record);
    return *this;
}

CFrame::~CFrame() { delete m_record; }

void CFrame::copyFrom(const Record& other) { *m_record = other; }

bool CFrame::appendPieces(const CFrame& other)
{
    if (&other == this || other.m_record->remaining == 0) {
        NT_PRINT(printLevelError, "frame level:%d, frame length:%d, frame ptr:%p, this:%p\n", other.m_record->level,
                 other.m_record->remaining, static_cast<const void*>(&other), static_cast<const void*>(this));
        return false;
    }
    Record& r = *m_record;
    const Record& o = *other.m_record;
    r.remaining += o.remaining;
    r.length += o.length;
    r.level = o.level;
    r.timeStamp = o.timeStamp;
    r.raw = o.raw;
    r.pieces.insert(r.pieces.end(), o.pieces.begin(), o.pieces.end());
    return true;
}

void CFrame::append(const CFrame& other) { appendPieces(other); }

void CFrame::appendWithPacket(const CFrame& other)
{
    if (appendPieces(other))
        m_record->packet = other.m_record->packet;
}

void CFrame::reset() { m_record->reset(); }

uint8_t* CFrame::getData()
{
    if (m_record->pieces.empty())
        return nullptr;
    const tagFramePktNode& tmp = m_record->pieces.front();
    ZOLVA_ASSERT(tmp.currentPos != NULL);
    return tmp.currentPos;
}

int CFrame::getLength() { return m_record->length; }
void CFrame::setLevel(int level) { m_record->level = level; }
void CFrame::setSequence(int sequence) { m_record->sequence = sequence; }
void CFrame::setValue1(int value) { m_record->value1 = value; }
void CFrame::setValue2(int value) { m_record->value2 = value; }
void CFrame::setValue3(int64_t value) { m_record->value3 = value; }
void CFrame::setTimeStamp(uint64_t stamp) { m_record->timeStamp = stamp; }
int CFrame::getLevel() { return m_record->level; }
int CFrame::getSequence() { return m_record->sequence; }
int CFrame::getValue1() { return m_record->value1; }
int CFrame::getValue2() { return m_record->value2; }
int64_t CFrame::getValue3() { return m_record->value3; }
uint64_t CFrame::getTimeStamp() { return m_record->timeStamp; }
bool CFrame::hasData() { return !m_record->pieces.empty(); }
void CFrame::markRawData() { m_record->raw = true; }
bool CFrame::isRawData() const { return m_record->raw; }
Memory::CPacket CFrame::getPacket() const { return m_record->packet; }
int CFrame::pieceCount() const { return static_cast<int>(m_record->pieces.size()); }
int CFrame::remaining() const { return m_record->remaining; }

int CFrame::seek(int n)
{
    Record& r = *m_record;
    // A negative count would walk the position backwards past the pieces.
    if (n < 0 || static_cast<int64_t>(r.position) + n > r.length) {
        NT_PRINT(printLevelError, "frame level:%d, frame length:%d, frame seek:%d, seek len:%d, frame(%p) seek errror!\n",
                 r.level, r.length, r.position, n, static_cast<const void*>(this));
        return -1;
    }
    if (n == 0)
        return r.position;
    r.remaining -= n;
    r.position += n;
    size_t walk = r.pieces.size();
    while (walk-- > 0 && !r.pieces.empty()) {
        tagFramePktNode& front = r.pieces.front();
        if (n < front.length) {
            front.currentPos += n;
            front.length -= n;
            break;
        }
        n -= front.length;
        r.pieces.pop_front();
    }
    return r.position;
}

bool CFrame::clampPacketLength(int& n, bool clip)
{
    if (m_record->pieces.empty()) {
        n = 0;
        return false;
    }
    if (clip && n > maxPacketLength - 1)
        n = maxPacketLength;
    if (n > m_record->pieces.front().length)
        n = m_record->pieces.front().length;
    return true;
}

int CFrame::fillGather(struct iovec* items)
{
    int count = 0;
    for (const tagFramePktNode& node : m_record->pieces) {
        if (count == maxGatherItems)
            break;
        items[count].iov_base = node.currentPos;
        items[count].iov_len = static_cast<size_t>(node.length);
        ++count;
    }
    return count;
}

}  // namespace NetTransmit
}  // namespace Zolva
