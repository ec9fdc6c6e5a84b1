// Logical data window of the stream readers: the bytes carried over from
// earlier pieces followed by the caller's current piece, addressed by
// positions 0, 1, 2, ... A reader reads bytes and ranges, and at the end of a
// pass declares with consume() where the unconsumed bytes begin; those are
// carried into the next pass. The piece is copied only where a range
// straddles carried bytes and piece, and for the carried tail.
//
// Doesn't own the caller's piece. Every pointer handed out during a pass
// stays valid until the next setInput() or clear(). One thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CLogicData {
public:
    CLogicData() = default;
    virtual ~CLogicData() = default;
    CLogicData(const CLogicData&) = delete;
    CLogicData& operator=(const CLogicData&) = delete;

    // Reserves the first blocks of both buffers (the hint is not used).
    int init(int sizeHint = 0);
    // Starts a pass: the bytes left by the last consume() become positions
    // 0.., followed by this piece. 13 for null data or no memory, 6 for a
    // negative length, 12 when the window would exceed 2 GiB.
    int setInput(const uint8_t* data, int length);
    int size() const;
    // The carried part's reported capacity (SPGrowBuffer::reportedCapacity)
    // plus the piece's length.
    int capacityWithInput() const;
    // 0 without input or outside the window.
    uint8_t byteAt(int pos) const;
    // The first position q >= from with the bytes 00 00 01 at q, q + 1 and
    // q + 2, all before `end` (at most size()); -1 when there is none. Runs
    // over the contiguous parts of the window, not byte by byte.
    int findStartCode(int from, int end) const;
    // len contiguous bytes at pos, or null when there is no input or the
    // range is not inside the window. Readers never write through it.
    uint8_t* getPointer(int pos, int len);
    // The bytes from pos on that lie one after another (to the end of the
    // carried part or of the piece), their count in *length; null (and 0)
    // outside the window. Unlike getPointer it never moves bytes.
    const uint8_t* contiguousAt(int pos, int* length) const;
    bool readBE16(int pos, uint16_t* out);
    // Ends the pass: the bytes from pos on are carried to the next one.
    // pos == size() carries nothing. 13 without input or memory, 6 for a
    // position outside 0..size().
    int consume(int pos);
    // Back to the empty window at stream offset 0.
    int clear();
    int markFrame(int bodyPos, int framePos);
    int getFrameOffsets(int64_t* bodyOffset, int64_t* frameOffset) const;
    // Absolute stream offset of position 0.
    int64_t baseOffset() const { return m_baseOffset; }
    // Counts clear() calls: a reader that keeps positions across passes
    // learns from it that the bytes they refer to are gone.
    uint32_t clearCount() const { return m_clears; }

private:
    bool validPos(int pos) const { return pos >= 0 && pos < size(); }
    bool validRange(int pos, int len) const
    {
        return validPos(pos) && len >= 0 && int64_t(pos) + len <= size();
    }

    bool m_hasInput = false;
    const uint8_t* m_input = nullptr;
    int m_inputLen = 0;
    SPGrowBuffer m_parse;
    SPGrowBuffer m_carry;
    int m_consumed = 0;
    // After a consume() inside the carried bytes, the carry is the bytes
    // from m_carryFrom to m_carryParseEnd of m_parse followed by m_carry
    // (the rest of that pass's piece); -1 when m_carry alone is the carry.
    int m_carryFrom = -1;
    int m_carryParseEnd = 0;
    int64_t m_framePos = 0;
    int64_t m_bodyPos = 0;
    int64_t m_baseOffset = 0;
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
