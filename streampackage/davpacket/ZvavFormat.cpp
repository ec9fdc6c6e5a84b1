#include "streampackage/davpacket/ZvavFormat.h"

namespace Zolva {
namespace StreamPackage {

namespace {

struct CodecPair
{
    int32_t encodeType;
    uint8_t code;
};

const CodecPair kVideoCodecs[] = {
    {1, 1}, {2, 2}, {3, 5}, {4, 8}, {9, 9}, {11, 11}, {12, 12}, {35, 13}, {129, 14},
};

template <size_t N>
uint8_t indexOf(const int32_t (&list)[N], int32_t value)
{
    for (size_t i = 0; i < N; ++i) {
        if (list[i] == value) {
            return uint8_t(i);
        }
    }
    return 0;
}

}  // namespace

const int32_t kZvavSampleRates[10] = {
    0, 4000, 8000, 11025, 16000, 20000, 22050, 32000, 44100, 48000,
};

const int32_t kZvavBitRates[22] = {
    0,     16000, 32000, 5300,   6300,   8000,   24000,  40000,  48000,  56000,  64000,
    80000, 96000, 112000, 128000, 144000, 160000, 192000, 224000, 256000, 320000, 384000,
};

uint8_t zvavVideoCodecCode(int32_t encodeType)
{
    for (const CodecPair& p : kVideoCodecs) {
        if (p.encodeType == encodeType) {
            return p.code;
        }
    }
    return 0;
}

uint8_t zvavSampleRateIndex(int32_t sampleRate)
{
    return indexOf(kZvavSampleRates, sampleRate);
}

uint8_t zvavBitRateIndex(int32_t bitRate)
{
    return indexOf(kZvavBitRates, bitRate);
}

}  // namespace StreamPackage
}  // namespace Zolva
