#include "mediaparser/esparse/MPEG2ESParser.h"

#include "infra/utils/SPBitReader.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kPictureStart = 0x100;
constexpr uint32_t kUserData = 0x1B2;
constexpr uint32_t kSequenceHeader = 0x1B3;
constexpr uint32_t kExtension = 0x1B5;

bool isSliceCode(uint32_t code)
{
    return code >= 0x101 && code <= 0x1AF;
}

} // namespace

CMPEG2ESParser::CMPEG2ESParser() = default;
CMPEG2ESParser::~CMPEG2ESParser() = default;

int32_t CMPEG2ESParser::frameRateOfCode(uint32_t code)
{
    static const int32_t kRates[13] = {0, 23, 24, 25, 29, 30, 50, 59, 60, 15, 5, 10, 12};
    return code <= 12 ? kRates[code] : 0;
}

int CMPEG2ESParser::parseSequenceHeader(CSPBitReader& br)
{
    uint32_t width = br.readBits(12);
    uint32_t height = br.readBits(12);
    if (width == 0 || height == 0)
        return kEndOfData;
    if (br.readBits(4) == 0)
        return kBadAspectRatio;
    uint32_t code = br.readBits(4);
    if (code == 0 || code > 12)
        return kBadFrameRate;
    m_width = int32_t(width);
    m_height = int32_t(height);
    m_rate = frameRateOfCode(code);
    return 0;
}

void CMPEG2ESParser::parseSequenceExtension(CSPBitReader& br)
{
    // The size's bits 12 and 13.
    br.skipBits(11);
    m_width = int32_t(uint32_t(m_width & 0xFFF) | br.readBits(2) << 12);
    m_height = int32_t(uint32_t(m_height & 0xFFF) | br.readBits(2) << 12);
}

void CMPEG2ESParser::parseSequenceDisplayExtension(CSPBitReader& br)
{
    // Read and dropped: video_format, the colour description, the display size.
    br.skipBits(3);
    if (br.readBit())
        br.skipBits(24);
    br.skipBits(14 + 1 + 14);
}

void CMPEG2ESParser::parsePictureCodingExtension(CSPBitReader& br, SP_FRAME_INFO& info)
{
    uint32_t fwdH = br.readBits(4), fwdV = br.readBits(4);
    uint32_t bwdH = br.readBits(4), bwdV = br.readBits(4);
    int subType = kSubTypeB;
    if (bwdH == 15 && bwdV == 15)
        subType = (fwdH == 15 && fwdV == 15) ? kSubTypeI : kSubTypeP;
    info.framesubtype = subType;
    br.skipBits(2); // intra_dc_precision
    info.picstructure = int32_t(br.readBits(2));
}

int CMPEG2ESParser::parseExtension(CSPBitReader& br, uint32_t previousStartCode, SP_FRAME_INFO& info)
{
    uint32_t id = br.readBits(4);
    switch (id) {
    case 1:
        if (previousStartCode != kSequenceHeader)
            return kExtensionOutOfPlace;
        parseSequenceExtension(br);
        return 0;
    case 2:
        parseSequenceDisplayExtension(br);
        return 0;
    case 3:
    case 7:
        br.skipBits(4);
        return 0;
    case 8:
        if (previousStartCode != kPictureStart)
            return kExtensionOutOfPlace;
        parsePictureCodingExtension(br, info);
        return 0;
    default:
        return 0;
    }
}

int CMPEG2ESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    if (!data || len <= 0)
        return kEndOfData;
    CSPBitReader br(data, size_t(len));
    uint32_t previous = 0;
    while (!br.overrun() && br.bytePos() + 4 <= size_t(len)) {
        br.alignByte();
        if (br.bytePos() + 4 > size_t(len))
            break;
        uint32_t word = br.peekBits(32);
        if ((word >> 8) != 1) {
            br.skipBits(8);
            continue;
        }
        br.skipBits(32);
        int result = 0;
        if (word == kSequenceHeader) {
            result = parseSequenceHeader(br);
        } else if (word == kExtension) {
            result = parseExtension(br, previous, info);
        } else if (word == kPictureStart || word == kUserData) {
            info.width = m_width;
            info.height = m_height;
            info.rate = m_rate;
        } else if (isSliceCode(word)) {
            return 0;
        }
        if (result < 0)
            return result;
        // Extensions are checked against the start code right before them.
        previous = word;
    }
    return kEndOfData;
}

int CMPEG2ESParser::GetFrameType(const uint8_t* data, int len)
{
    if (!data)
        return kSubTypeUnknown;
    uint32_t window = 0xFFFFFFFFu;
    for (int i = 0; i < len; ++i) {
        window = (window << 8) | data[i];
        if ((window >> 8) != 1)
            continue;
        if (isSliceCode(window))
            return kSubTypeUnknown;
        if (window != kPictureStart)
            continue;
        if (i + 2 >= len)
            return kSubTypeUnknown;
        CSPBitReader br(data + i + 1, size_t(len - i - 1));
        br.skipBits(10); // temporal_reference
        switch (br.readBits(3)) {
        case 1: return kSubTypeI;
        case 2: return kSubTypeP;
        case 3: return kSubTypeB;
        default: return kSubTypeUnknown;
        }
    }
    return kSubTypeUnknown;
}

bool CMPEG2ESParser::HasPicture(const uint8_t* data, int len)
{
    if (!data)
        return false;
    uint32_t window = 0xFFFFFFFFu;
    for (int i = 0; i < len; ++i) {
        window = (window << 8) | data[i];
        if (window == kPictureStart || window == 0x101 || window == kSequenceHeader ||
            window == 0x1B7 || window == 0x1B8)
            return true;
    }
    return false;
}

} // namespace StreamParser
} // namespace Zolva
