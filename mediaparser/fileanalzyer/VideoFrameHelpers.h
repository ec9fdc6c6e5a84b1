// Elementary-stream description of video frames that a container analyzer
// reads from the file (IFV, MP4): the parser for the frame's encode type
// and the fields it can tell from the bytes.
#pragma once

#include <cstdint>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

class CESParser;

// A new parser for encode type 1 (MPEG-4), 2 or 4 (H.264) or 12 (H.265);
// null for the others and when memory runs out.
CESParser* createVideoESParser(int32_t encodeType);

// Sub type, width, height and rate of the frame from its start-code bytes;
// what the parser cannot tell (a size or rate of 0, an unknown picture
// kind) keeps the record's value.
void describeVideoFrame(CESParser& parser, const uint8_t* data, int length, SP_FRAME_INFO& frame);

} // namespace StreamParser
} // namespace Zolva
