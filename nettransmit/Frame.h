// CFrame: a media frame on its way from a DVRIP media session to the
// sockets: a list of pieces, each a run of bytes inside a shared packet, so
// that a frame made of several packets is sent without copying. Carries a
// level, a sequence, a time stamp and a send position that advances as
// bytes are consumed. A value object; one thread uses a frame at a time.
#pragma once

#include <cstdint>

#include "infra/memory/Packet.h"
#include "netautoadaptor/IMediaFrame.h"

struct iovec;

namespace Zolva {
namespace NetTransmit {

// One piece: bytes left in it, its next byte, and the packet that owns it.
struct tagFramePktNode {
    int length = 0;
    uint8_t* currentPos = nullptr;
    Memory::CPacket packet;
};

class CFrame : public NetAutoAdaptor::IMediaFrame {
public:
    enum {
        maxPacketLength = 32768,  // payload of one media packet
        maxGatherItems = 30,
    };

    CFrame();
    // One piece over the packet's data; an empty packet gives an empty frame.
    explicit CFrame(const Memory::CPacket& packet);
    CFrame(const CFrame& other);
    CFrame& operator=(const CFrame& other);
    ~CFrame() override;

    // Appends the other frame's pieces; its level, time stamp and raw mark
    // become this frame's. Nothing (and a logged line) for an empty frame
    // or the frame itself.
    void append(const CFrame& other);
    // As append, and the packet member becomes the other's packet.
    void appendWithPacket(const CFrame& other);
    void reset();

    uint8_t* getData() override;
    int getLength() override;
    void setLevel(int level) override;
    void setSequence(int sequence) override;
    void setValue1(int value) override;
    void setValue2(int value) override;
    void setValue3(int64_t value) override;
    void setTimeStamp(uint64_t stamp) override;
    int getLevel() override;
    int getSequence() override;
    int getValue1() override;
    int getValue2() override;
    int64_t getValue3() override;
    uint64_t getTimeStamp() override;
    // Consumes n bytes; n = 0 reads the position; -1 past the end.
    int seek(int n) override;
    bool hasData() override;

    // The payload of the next media packet: at most 32768 bytes with
    // `clip`, and never beyond the first piece. False without pieces.
    bool clampPacketLength(int& n, bool clip);
    // Gather items for the first pieces (at most 30); their count.
    int fillGather(struct iovec* items);
    void markRawData();
    bool isRawData() const;
    Memory::CPacket getPacket() const;
    int pieceCount() const;
    int remaining() const;

private:
    struct Record;
    void copyFrom(const Record& other);
    bool appendPieces(const CFrame& other);

    Record* m_record;
};

}  // namespace NetTransmit
}  // namespace Zolva
