#include "mediaparser/esparse/FLV1ESParser.h"

#include "infra/utils/SPBitReader.h"

namespace Zolva {
namespace StreamParser {

CFLV1ESParser::CFLV1ESParser() = default;
CFLV1ESParser::~CFLV1ESParser() = default;

int CFLV1ESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    CSPBitReader br(data, data && len > 0 ? size_t(len) : 0);
    br.alignByte();
    br.skipBits(17); // picture start code
    br.skipBits(5);  // version
    br.skipBits(8);  // temporal reference
    static const int32_t kSizes[8][2] = {
        {0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}, {0, 0}};
    uint32_t size = br.readBits(3);
    int32_t width = kSizes[size][0], height = kSizes[size][1];
    if (size == 0) {
        width = int32_t(br.readBits(8));
        height = int32_t(br.readBits(8));
    } else if (size == 1) {
        width = int32_t(br.readBits(16));
        height = int32_t(br.readBits(16));
    }
    info.width = width;
    info.height = height;
    m_pictureType = int32_t(br.readBits(2));
    info.framesubtype = m_pictureType;
    br.skipBits(1); // deblocking flag
    br.skipBits(5); // quantizer
    while (br.readBit() && !br.overrun())
        br.skipBits(8); // extra information
    info.rate = 25;
    return -1;
}

bool CFLV1ESParser::HasPicture(const uint8_t* data, int len)
{
    if (!data || len < 3)
        return false;
    CSPBitReader br(data, size_t(len));
    return br.peekBits(17) == 1;
}

} // namespace StreamParser
} // namespace Zolva
