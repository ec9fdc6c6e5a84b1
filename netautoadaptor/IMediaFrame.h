// IMediaFrame: a frame as the adaptation library sees it: bytes with a
// level (importance), a sequence, a time stamp and a send position that
// advances as bytes are consumed. The base answers every query as "none";
// the transmit frame implements it.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetAutoAdaptor {

// Frame levels: 1 key frame, 2..10 frames of decreasing importance, -11
// priority frames sent before all others.
enum FrameLevel {
    levelKey = 1,
    levelLowest = 10,
    levelPriority = -11,
};

class IMediaFrame {
public:
    IMediaFrame() = default;
    virtual ~IMediaFrame() = default;

    virtual uint8_t* getData() { return nullptr; }
    virtual int getLength() { return -1; }
    virtual void setLevel(int) {}
    virtual void setSequence(int) {}
    virtual void setValue1(int) {}
    virtual void setValue2(int) {}
    virtual void setValue3(int64_t) {}
    virtual void setTimeStamp(uint64_t) {}
    virtual int getLevel() { return -1; }
    virtual int getSequence() { return -1; }
    virtual int getValue1() { return -1; }
    virtual int getValue2() { return -1; }
    virtual int64_t getValue3() { return -1; }
    virtual uint64_t getTimeStamp() { return ~static_cast<uint64_t>(0); }
    // Consumes n bytes and answers the new position; n = 0 reads it.
    virtual int seek(int) { return -1; }
    virtual bool hasData() { return false; }

protected:
    IMediaFrame(const IMediaFrame&) = default;
    IMediaFrame& operator=(const IMediaFrame&) = default;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
