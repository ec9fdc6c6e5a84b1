#include "mediaparser/fileanalzyer/VideoFrameHelpers.h"

#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"

namespace Zolva {
namespace StreamParser {

CESParser* createVideoESParser(int32_t encodeType)
{
    switch (encodeType) {
    case kEncodeMPEG4:
        return new (std::nothrow) CMPEG4ESParser();
    case 2:
    case kEncodeH264:
        return new (std::nothrow) CH264ESParser();
    case kEncodeH265:
        return new (std::nothrow) CH265ESParser();
    default:
        return nullptr;
    }
}

void describeVideoFrame(CESParser& parser, const uint8_t* data, int length, SP_FRAME_INFO& frame)
{
    if (!data || length <= 0)
        return;
    SP_FRAME_INFO described = frame;
    parser.ParseFrame(data, length, described);
    const int kind = parser.GetFrameType(data, length);
    if (kind >= 0)
        frame.framesubtype = kind;
    if (described.width > 0 && described.height > 0) {
        frame.width = described.width;
        frame.height = described.height;
    }
    if (described.rate > 0)
        frame.rate = described.rate;
}

} // namespace StreamParser
} // namespace Zolva
