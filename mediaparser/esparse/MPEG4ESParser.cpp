#include "mediaparser/esparse/MPEG4ESParser.h"

#include "infra/utils/SPBitReader.h"
#include "mediaparser/esparse/NalScan.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kVisualObjectSequence = 0x1B0;
constexpr uint32_t kSequenceEnd = 0x1B1;
constexpr uint32_t kUserData = 0x1B2;
constexpr uint32_t kGroupOfVop = 0x1B3;
constexpr uint32_t kVisualObject = 0x1B5;
constexpr uint32_t kVop = 0x1B6;

enum VolShape { kRectangular = 0, kBinary = 1, kBinaryOnly = 2, kGrayscale = 3 };

int subTypeOfCodingType(uint8_t byteAfterStartCode)
{
    switch (byteAfterStartCode >> 6) {
    case 0: return kSubTypeI;
    case 2: return kSubTypeB;
    default: return kSubTypeP; // P, and sprite VOPs count as P
    }
}

// Visual object header behind its start code: false when it is no video.
bool readVisualObject(CSPBitReader& br)
{
    if (br.readBit()) // is_visual_object_identifier
        br.skipBits(4 + 3);
    if (br.readBits(4) != 1) // visual_object_type: video
        return false;
    if (br.readBit()) { // video_signal_type
        br.skipBits(4);
        if (br.readBit()) // colour_description
            br.skipBits(24);
    }
    return true;
}


// Video object layer header behind its start code. Answers 0 after a
// rectangular layer (size written), -1 for shapes that carry no size, and 1
// when the scan goes on (binary-only shape).
int readVideoObjectLayer(CSPBitReader& br, SP_FRAME_INFO& info)
{
    br.skipBits(1 + 8); // random_accessible_vol, video_object_type_indication
    uint32_t verid = 1;
    if (br.readBit()) { // is_object_layer_identifier
        verid = br.readBits(4);
        br.skipBits(3);
    }
    if (br.readBits(4) == 15) // aspect_ratio_info: extended PAR
        br.skipBits(16);
    if (br.readBit()) { // vol_control_parameters
        br.skipBits(3);
        if (br.readBit()) // vbv_parameters
            br.skipBits(79);
    }
    const uint32_t shape = br.readBits(2);
    if (shape == kGrayscale && verid != 1)
        br.skipBits(4);
    br.skipBits(1);
    const uint32_t resolution = br.readBits(16);
    const int incrementBits = BitLength(resolution > 0 ? resolution - 1 : 0);
    br.skipBits(1);
    if (br.readBit()) { // fixed_vop_rate
        const uint32_t increment = br.readBits(incrementBits);
        if (increment != 0)
            info.rate = int32_t(resolution / increment);
    }
    if (info.rate == 0)
        info.rate = 25;
    switch (shape) {
    case kRectangular:
        br.skipBits(1);
        info.width = int32_t(br.readBits(13));
        br.skipBits(1);
        info.height = int32_t(br.readBits(13));
        // A layer cut off by the end of the buffer gave no size.
        return br.overrun() ? -1 : 0;
    case kBinaryOnly:
        if (verid != 1 && br.peekBits(1))
            return -1;
        br.skipBits(1);
        return 1;
    default:
        return -1;
    }
}

// Calls found(at) with the index of the byte behind each VOP start code;
// the first call answering true ends the walk with true.
template <class Found>
bool anyVop(const uint8_t* data, int len, Found found)
{
    return anyNalUnit(data, len, [&](int at) { return data[at] == 0xB6 && found(at + 1); });
}

} // namespace

int CMPEG4ESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    if (!data || len <= 0)
        return -1;
    CSPBitReader br(data, size_t(len));
    const uint64_t totalBits = uint64_t(len) * 8;
    while (br.bitsRead() < totalBits) {
        br.alignByte();
        const uint32_t code = br.peekBits(32);
        if (code == kVisualObjectSequence) {
            br.skipBits(32);
            br.skipBits(8);
        } else if (code == kSequenceEnd) {
            br.skipBits(32);
        } else if (code == kUserData) {
            br.skipBits(32);
            br.skipBits(16);
        } else if (code == kGroupOfVop) {
            br.skipBits(32);
            br.skipBits(18);
            br.skipBits(2);
        } else if (code >= 0x100 && code <= 0x11F) {
            br.skipBits(32);
        } else if (code == kVisualObject) {
            br.skipBits(32);
            if (!readVisualObject(br))
                return -1;
        } else if (code >= 0x120 && code <= 0x12F) {
            br.skipBits(32);
            const int r = readVideoObjectLayer(br, info);
            if (r <= 0)
                return r;
        } else if (code == kVop) {
            return -1;
        } else {
            br.skipBits(8);
        }
    }
    return -1;
}

int CMPEG4ESParser::GetFrameType(const uint8_t* data, int len)
{
    int subType = kSubTypeUnknown;
    anyVop(data, len, [&](int at) {
        if (at < len)
            subType = subTypeOfCodingType(data[at]);
        return true;
    });
    return subType;
}

bool CMPEG4ESParser::HasPicture(const uint8_t* data, int len)
{
    return anyVop(data, len, [](int) { return true; });
}

bool CMPEG4ESParser::IsFrameStart(const uint8_t* data, int len)
{
    return anyVop(data, len, [&](int at) { return at < len && data[at] < 0xC0; });
}

int CMPEG4ESParser::GetFrameRateFromVOL(const uint8_t* vol, int len, SP_FRAME_INFO& info, bool& sawRateByte)
{
    if (!vol || len < 8)
        return 0;
    const uint8_t* b = vol;
    if (b[1] == 0xC8 && b[2] == 0x88) {
        const uint32_t a = uint32_t(b[3] & 0x7F) << 9 | uint32_t(b[4]) << 1 | b[5] >> 7;
        const uint32_t divisor = uint32_t(b[5] & 0x1F) << 10 | uint32_t(b[6]) << 2 | b[7] >> 6;
        // A zero divisor says nothing about the rate.
        if (divisor != 0)
            info.rate = int32_t(double(a) / double(divisor));
    } else if (b[0] == 0 && b[1] == 0x86) {
        int32_t rate = int32_t(((uint32_t(b[2]) << 16 | uint32_t(b[3]) << 8 | b[4]) >> 2) & 0xFFFF);
        info.rate = rate > 30 ? 25 : rate;
    } else if (b[0] == 0 && b[1] == 0xC8 && b[2] == 0x08 && b[3] == 0x80) {
        info.rate = int32_t((b[4] & 0x0F) << 1 | b[5] >> 7);
    } else if (b[0] == 0 && b[1] == 0xCA) {
        sawRateByte = true;
        info.rate = (b[5] >> 3) & 0x1F;
    }
    return 0;
}

int BitLength(uint32_t value)
{
    int n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n < 1 ? 1 : n;
}

} // namespace StreamParser
} // namespace Zolva
