// The parse-and-pack step of a local stream source: the encoder's raw H.264
// is cut into frames (a stream parser of type "UNKNOWN") and each frame is
// packed as one ZVAV frame into the caller's packet (a packager of type
// "DAV"). The source holds one parser and one packager and uses them from
// its encoder thread only.
//
// The makers are installed at start-up; by default a channel has no parser
// (its encoded buffers are dropped) and the ZVAV writer as its packager.
#pragma once

#include <cstdint>
#include <memory>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Local {

class ILiveStreamParser
{
public:
    virtual ~ILiveStreamParser() = default;
    // Appends encoder output; false when the parser refuses it.
    virtual bool inputData(const uint8_t* data, int32_t length) = 0;
    // The next complete frame: its map ("headerlen", "framebodylen" and the
    // rest) and its bytes, the header of "headerlen" bytes followed by the
    // body. The bytes stay valid until the next inputData. False when no
    // frame is pending.
    virtual bool getFrame(StreamParser::FrameInfoMap& map, const uint8_t*& frame, int32_t& frameLength) = 0;
};

class ILiveStreamPackager
{
public:
    virtual ~ILiveStreamPackager() = default;
    // Packs one frame body into `packet`, which must be valid and hold room
    // for the whole container frame; false when the writer refuses it.
    virtual bool inputFrameEx(const uint8_t* body, int32_t length, StreamParser::FrameInfoMap& map,
                              Memory::CPacket& packet) = 0;
};

typedef std::unique_ptr<ILiveStreamParser> (*LiveStreamParserMaker)();
typedef std::unique_ptr<ILiveStreamPackager> (*LiveStreamPackagerMaker)();

// Null restores the default. Install before the first stream source is made.
void setLiveStreamParserMaker(LiveStreamParserMaker maker);
void setLiveStreamPackagerMaker(LiveStreamPackagerMaker maker);

std::unique_ptr<ILiveStreamParser> makeLiveStreamParser();
std::unique_ptr<ILiveStreamPackager> makeLiveStreamPackager();

// The ZVAV writer as a packager.
std::unique_ptr<ILiveStreamPackager> makeZvavPackager();

} // namespace Local
} // namespace Zolva
