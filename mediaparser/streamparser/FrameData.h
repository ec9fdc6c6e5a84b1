// What the parser front ends hand out for one frame: a data object over the
// frame's bytes from which the frame's map reaches its body, "framebodylen"
// bytes at getData() + "headerlen".
//
// A body inside the frame's bytes is found there. A body that a reader
// rebuilt in a block of its own (an AVI AAC chunk's ADTS frame, a payload
// gathered out of packets or sub-packets) lies nowhere in those bytes: the
// object then owns one block holding the frame's bytes with that body right
// behind them, so "headerlen" is the frame's length. getData()/getLength()
// are the frame's bytes either way.
#pragma once

#include <cstdint>
#include <memory>

#include "infra/memory/SharedPtr.h"
#include "mediaparser/streamparser/IStreamParser.h"

namespace Zolva {
namespace StreamParser {

// A frame's bytes: a view of bytes someone else keeps, or a block the
// object owns (the frame's bytes, then whatever body follows them).
class CStreamParserDataImpl : public IStreamParserData {
public:
    CStreamParserDataImpl(uint8_t* data, int32_t length) : m_data(data), m_length(length) {}
    CStreamParserDataImpl(std::unique_ptr<uint8_t[]> block, int32_t length)
        : m_block(std::move(block)), m_data(m_block.get()), m_length(length)
    {
    }
    uint8_t* getData() override { return m_data; }
    int32_t getLength() override { return m_length; }

private:
    std::unique_ptr<uint8_t[]> m_block;
    uint8_t* m_data;
    int32_t m_length;
};

enum class FrameCopy {
    // A view while the body lies in the frame's bytes (they then live as
    // long as the front end keeps them); a copy only of a rebuilt body.
    whenRebuilt,
    // Always a copy: the object keeps every byte for as long as it lives.
    always,
};

// The data object for `frame`, whose pointers must still be valid. Points
// the record's frame and body pointers at what the object holds, so that the
// map filled from the record afterwards puts the body where the object has
// it; a body that cannot be had (no pointer, no memory for the block) leaves
// the record's body length 0, and a frame without bytes gives an empty
// object. Null only when a copy was wanted and memory ran out.
Memory::TSharedPtr<IStreamParserData> takeFrameData(SP_FRAME_INFO& frame, FrameCopy copy);

} // namespace StreamParser
} // namespace Zolva
