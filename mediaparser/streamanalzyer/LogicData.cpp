#include "mediaparser/streamanalzyer/LogicData.h"

#include <algorithm>
#include <cstring>

namespace Zolva {
namespace StreamParser {

namespace {
constexpr uint32_t kInitialBlock = 16384;
}

int CLogicData::init(int)
{
    int r = m_parse.reserve(kInitialBlock);
    if (r != kSPOk)
        return r;
    return m_carry.reserve(kInitialBlock);
}

int CLogicData::setInput(const uint8_t* data, int length)
{
    if (!data)
        return kSPNoMemory;
    if (length < 0)
        return kSPBadParam;
    const int64_t carried = int64_t(m_carry.size()) + (m_carryFrom >= 0 ? m_carryParseEnd - m_carryFrom : 0);
    if (carried + length > 0x7FFFFFFF)
        return kSPNoRoom;
    // Pass change: the carried bytes become the front of the window. Bytes
    // carried from the window's front stay in their buffer, with the rest
    // of the last piece behind them: a frame that waits for its end over
    // many pieces (or a stream whose type is not decided yet) costs each
    // piece once, not the whole window again with every piece.
    if (m_carryFrom >= 0) {
        m_parse.truncate(m_carryParseEnd);
        if (m_carryFrom > 0) {
            const int keep = m_carryParseEnd - m_carryFrom;
            std::memmove(m_parse.data(), m_parse.data() + m_carryFrom, size_t(keep));
            m_parse.truncate(keep);
            m_carryFrom = 0;
            m_carryParseEnd = keep;
        }
        m_parse.releaseKept();
        if (m_carry.size() > 0 && m_parse.append(m_carry.data(), m_carry.size(), false) != kSPOk)
            return kSPNoMemory;
        m_carry.reset();
        m_carryFrom = -1;
    } else {
        m_parse.reset();
        m_parse.swap(m_carry);
    }
    m_baseOffset += uint32_t(m_consumed);
    m_consumed = 0;
    m_input = data;
    m_inputLen = length;
    m_hasInput = true;
    return kSPOk;
}

int CLogicData::size() const
{
    return m_parse.size() + m_inputLen;
}

int CLogicData::capacityWithInput() const
{
    return int(std::min<int64_t>(int64_t(m_parse.reportedCapacity()) + m_inputLen, 0x7FFFFFFF));
}

uint8_t CLogicData::byteAt(int pos) const
{
    if (!m_hasInput || !validPos(pos))
        return 0;
    int used = m_parse.size();
    return pos < used ? m_parse.byteAt(pos) : m_input[pos - used];
}

int CLogicData::findStartCode(int from, int end) const
{
    if (!m_hasInput)
        return -1;
    end = std::min(end, size());
    if (from < 0)
        from = 0;
    const int used = m_parse.size();
    // Looks for the 01 and then at the two bytes before it, which may lie
    // in the other part of the window.
    for (int k = from + 2; k < end;) {
        const bool carried = k < used;
        const uint8_t* base = carried ? m_parse.data() : m_input;
        const int offset = carried ? 0 : used;
        const int stop = carried ? std::min(used, end) : end;
        const void* hit = std::memchr(base + (k - offset), 1, size_t(stop - k));
        if (hit == nullptr) {
            k = stop;
            continue;
        }
        k = int(static_cast<const uint8_t*>(hit) - base) + offset;
        if (byteAt(k - 1) == 0 && byteAt(k - 2) == 0)
            return k - 2;
        ++k;
    }
    return -1;
}

uint8_t* CLogicData::getPointer(int pos, int len)
{
    if (!m_hasInput || !validRange(pos, len))
        return nullptr;
    int used = m_parse.size();
    if (pos >= used)
        return const_cast<uint8_t*>(m_input + (pos - used));
    if (pos + len <= used)
        return m_parse.data() + pos;
    // The range straddles: move the needed head of the piece behind the
    // carried bytes. Blocks replaced by the growth are kept, so pointers
    // handed out earlier in this pass stay valid.
    int k = len - (used - pos);
    if (m_parse.append(m_input, k, true) != kSPOk)
        return nullptr;
    m_input += k;
    m_inputLen -= k;
    return m_parse.data() + pos;
}

const uint8_t* CLogicData::contiguousAt(int pos, int* length) const
{
    if (!m_hasInput || !validPos(pos)) {
        if (length)
            *length = 0;
        return nullptr;
    }
    const int used = m_parse.size();
    const uint8_t* p = pos < used ? m_parse.data() + pos : m_input + (pos - used);
    if (length)
        *length = pos < used ? used - pos : size() - pos;
    return p;
}

bool CLogicData::readBE16(int pos, uint16_t* out)
{
    const uint8_t* p = getPointer(pos, 2);
    if (!p || !out)
        return false;
    *out = uint16_t(p[0] << 8 | p[1]);
    return true;
}

int CLogicData::consume(int pos)
{
    if (!m_hasInput)
        return kSPNoMemory;
    if (pos < 0 || pos > size())
        return kSPBadParam;
    int used = m_parse.size();
    m_carry.reset();
    m_carryFrom = -1;
    if (pos < used) {
        // The window must stay as it is until the next setInput(): only the
        // rest of the piece, which is the caller's, is copied now.
        if (m_carry.append(m_input, m_inputLen, false) != kSPOk) {
            m_carry.reset();
            return kSPNoMemory;
        }
        m_carryFrom = pos;
        m_carryParseEnd = used;
    } else if (pos < size()) {
        if (m_carry.append(m_input + (pos - used), m_inputLen - (pos - used), false) != kSPOk) {
            m_carry.reset();
            return kSPNoMemory;
        }
    }
    m_consumed = pos;
    return kSPOk;
}

int CLogicData::clear()
{
    m_parse.reset();
    m_carry.reset();
    m_baseOffset = 0;
    m_consumed = 0;
    m_carryFrom = -1;
    m_framePos = 0;
    m_bodyPos = 0;
    m_input = nullptr;
    m_inputLen = 0;
    m_hasInput = false;
    ++m_clears;
    return kSPOk;
}

int CLogicData::markFrame(int bodyPos, int framePos)
{
    m_bodyPos = bodyPos;
    m_framePos = framePos;
    return kSPOk;
}

int CLogicData::getFrameOffsets(int64_t* bodyOffset, int64_t* frameOffset) const
{
    if (bodyOffset)
        *bodyOffset = m_baseOffset + m_bodyPos;
    if (frameOffset)
        *frameOffset = m_baseOffset + m_framePos;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
