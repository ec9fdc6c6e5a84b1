#include "mediaparser/esparse/SvacESParser.h"

#include <algorithm>
#include <climits>

#include "infra/utils/SPBitReader.h"
#include "mediaparser/esparse/NalScan.h"
#include "mediaparser/esparse/Rbsp.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kSequenceHeader = 7;

enum PictureKind { kNoPicture = 0, kIdrPicture = 1, kOtherPicture = 2 };

// The first picture unit of the buffer, and the header byte of the last
// sequence header in front of it (-1 when there is none).
int findSvacPicture(const uint8_t* data, int len, int& sequenceHeader)
{
    sequenceHeader = -1;
    int picture = kNoPicture;
    anyNalUnit(data, len, [&](int at) {
        // A unit needs a byte behind its header byte.
        if (at + 1 >= len)
            return true;
        const int type = CSvacESParser::nalType(data[at]);
        if (type == 1 || type == 3)
            picture = kOtherPicture;
        else if (type == 2 || type == 4)
            picture = kIdrPicture;
        else if (type == kSequenceHeader)
            sequenceHeader = at;
        return picture != kNoPicture;
    });
    return picture;
}

// Reads that fail, leaving the position, when the bits are not there: the
// sequence header of a frame may be cut off anywhere.
bool readBounded(CSPBitReader& br, int n, uint32_t& v)
{
    if (br.bitsLeft() < uint64_t(n))
        return false;
    v = br.readBits(n);
    return true;
}

bool readUEBounded(CSPBitReader& br, uint32_t& v)
{
    const uint64_t left = br.bitsLeft();
    const int window = left < 32 ? int(left) : 32;
    const uint32_t bits = br.peekBits(window);
    int zeros = 0;
    while (zeros < window && !((bits >> (window - 1 - zeros)) & 1))
        ++zeros;
    if (zeros >= window || left < uint64_t(2 * zeros + 1))
        return false;
    br.skipBits(zeros);
    v = uint32_t(br.readBits(zeros + 1) - 1u);
    return true;
}

// Picture dimension of a size code, (code + 1) x 16, within the word.
int32_t sizeOfCode(uint32_t code)
{
    const int64_t size = (int64_t(code) + 1) * 16;
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

int32_t rateOf(int32_t a, int32_t b)
{
    if (a == 0)
        return 0;
    // Values from the stream: INT_MIN / -1 does not fit 32 bits.
    const int64_t r = int64_t(b) / int64_t(a);
    return r > INT32_MAX ? INT32_MAX : int32_t(r);
}

void correctHeight(SP_FRAME_INFO& info)
{
    // Coded in whole macroblocks; the display size is the common one.
    if (info.width == 1920 && info.height == 1088)
        info.height = 1080;
    else if (info.width == 1280 && info.height == 736)
        info.height = 720;
}

// `unit` at the start code (00 00 01) of the sequence header.
void parseSvacSequenceHeader(const uint8_t* unit, int len, SP_FRAME_INFO& info)
{
    if (len < 4)
        return;
    const int skip = (unit[3] & 1) ? 2 : 1;
    // Read without the emulation-prevention bytes: the timing fields are
    // mostly zero bytes, and an escaped 00 00 03 read as data gives a rate
    // of thousands.
    uint8_t rbsp[kRbspWorkBytes];
    const int n = prepareRbsp(unit, len, rbsp, skip);
    if (n <= 0)
        return;
    CSPBitReader br(rbsp, size_t(n));
    uint32_t v = 0;
    if (!readBounded(br, 8, v) || !readBounded(br, 8, v) || !readUEBounded(br, v) || !readBounded(br, 2, v) ||
        !readUEBounded(br, v) || !readUEBounded(br, v))
        return;
    // A size code cut off counts as -1 and gives 0.
    uint32_t w = 0, h = 0;
    info.width = readUEBounded(br, w) ? sizeOfCode(w) : 0;
    info.height = readUEBounded(br, h) ? sizeOfCode(h) : 0;
    correctHeight(info);
    if (!readBounded(br, 2, v))
        return;
    if (!readBounded(br, 1, v))
        return;
    if (v) {
        info.width = int32_t(std::min<int64_t>(int64_t(info.width) * 2, INT32_MAX));
        info.height = int32_t(std::min<int64_t>(int64_t(info.height) * 2, INT32_MAX));
    }
    uint32_t m1 = 0, m2 = 0;
    if (!readBounded(br, 1, m1) || !readBounded(br, 1, m2) || !m1 || !m2)
        return;
    uint32_t a = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        if (!readBounded(br, 8, v))
            return;
        a = a << 8 | v;
    }
    for (int k = 0; k < 4; ++k) {
        if (!readBounded(br, 8, v))
            return;
        b = b << 8 | v;
    }
    info.rate = rateOf(int32_t(a), int32_t(b));
}

int mapSliceType(uint32_t type)
{
    switch (type) {
    case 0: case 3: return kSubTypeP;
    case 1: case 4: return kSubTypeB;
    case 2: case 5: return kSubTypeI;
    default: return kSubTypeUnknown;
    }
}

} // namespace

int CSvacESParser::ParseFrame(const uint8_t* data, int len, SP_FRAME_INFO& info)
{
    int sequenceHeader = -1;
    const int picture = findSvacPicture(data, len, sequenceHeader);
    info.framesubtype = picture == kIdrPicture ? kSubTypeI : picture == kOtherPicture ? kSubTypeP : kSubTypeUnknown;
    if (sequenceHeader >= 0) {
        parseSvacSequenceHeader(data + sequenceHeader - 3, len - sequenceHeader + 3, info);
        if (info.rate == 0)
            info.rate = 25;
    }
    return 0;
}

int CSvacESParser::GetFrameType(const uint8_t* data, int len)
{
    int sequenceHeader = -1;
    return findSvacPicture(data, len, sequenceHeader) == kIdrPicture ? kSubTypeI : kSubTypeP;
}

bool CSvacESParser::HasPicture(const uint8_t* data, int len)
{
    return anyNalUnit(data, len, [&](int at) {
        const int type = nalType(data[at]);
        return type >= 1 && type <= 4;
    });
}

bool CSvacESParser::IsFrameStart(const uint8_t* data, int len)
{
    return anyNalUnit(data, len, [&](int at) {
        const int type = nalType(data[at]);
        return type >= 1 && type <= 9;
    });
}

int CSvacESParser::ParseSPS(const uint8_t* nal, int len, SvacSpsInfo& sps)
{
    sps = SvacSpsInfo();
    uint8_t buf[kRbspWorkBytes];
    const int n = prepareRbsp(nal, len, buf, 1);
    CSPBitReader br(buf, size_t(n));
    br.skipBits(8);
    br.skipBits(8);
    br.readUE();
    br.skipBits(2);
    br.readUE();
    br.readUE();
    sps.width = sizeOfCode(br.readUE());
    sps.height = sizeOfCode(br.readUE());
    m_progressiveFlag = int32_t(br.readBit());
    br.skipBits(2);
    const uint32_t m1 = br.readBit();
    const uint32_t m2 = br.readBit();
    if (m1 && m2) {
        const uint32_t a = br.readBits(32);
        const uint32_t b = br.readBits(32);
        br.skipBits(1);
        sps.rate = rateOf(int32_t(a), int32_t(b));
    }
    if (sps.rate == 0)
        sps.rate = 25;
    return 0;
}

int CSvacESParser::ParseSlice(const uint8_t* nal, int len, H264SliceInfo& slice)
{
    uint8_t buf[kRbspWorkBytes];
    const int n = prepareRbsp(nal, len, buf, 0);
    CSPBitReader br(buf, size_t(n));
    br.skipBits(2);
    const uint32_t type = br.readBits(4);
    br.skipBits(2);
    br.readUE();
    slice.frameNum = int32_t(br.readBits(8));
    if (type == 2 || type == 4)
        br.readUE();
    int structure = 0;
    if (m_progressiveFlag == 0 && br.readBit())
        structure = br.readBit() ? 2 : 1;
    slice.structure = structure == 0 ? 3 : structure;
    slice.firstMb = int32_t(br.readUE());
    const uint32_t sliceType = br.readUE();
    slice.sliceType = int32_t(sliceType);
    slice.subType = mapSliceType(sliceType);
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
