#include "mediaparser/fileanalzyer/mp4/StsdBox.h"

#include <algorithm>
#include <cstring>

#include "mediaparser/fileanalzyer/mp4/BoxSearch.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kAudioEntrySize = 36;
constexpr int kVisualEntrySize = 86;
constexpr int32_t kEncodeJpeg = 3;
constexpr int32_t kEncodeMpeg4 = 1;
constexpr int32_t kEncodeH264 = 4;
constexpr int32_t kEncodeH265 = 12;
constexpr int32_t kEncodeAac = 26;
constexpr int32_t kEncodeMp3 = 33;
const uint8_t kStartCode[4] = {0, 0, 0, 1};

struct EntryType {
    const char* type;
    int32_t encodeType;
};

const EntryType kVisualTypes[] = {
    {"mp4v", 1}, {"DIVX", 1}, {"XVID", 1}, {"3IV2", 1}, {"jpeg", 3}, {"mjpa", 3}, {"dmb1", 3}, {"mjpb", 3},
    {"avc1", 4}, {"ai5p", 4}, {"ai5q", 4}, {"ai52", 4}, {"ai53", 4}, {"ai55", 4}, {"ai56", 4}, {"ai1p", 4},
    {"ai1q", 4}, {"ai12", 4}, {"ai13", 4}, {"ai15", 4}, {"ai16", 4}, {"AVin", 4}, {"aivx", 4}, {"rv64", 4},
    {"mjp2", 6}, {"m2v1", 9}, {"hdv1", 9}, {"hdv2", 9}, {"hdv3", 9}, {"hdv4", 9}, {"hdv5", 9}, {"hdv6", 9},
    {"hdv7", 9}, {"hdv8", 9}, {"hdv9", 9}, {"hdva", 9}, {"mx5n", 9}, {"mx5p", 9}, {"mx4n", 9}, {"mx4p", 9},
    {"mx3n", 9}, {"mx3p", 9}, {"xd51", 9}, {"xd54", 9}, {"xd55", 9}, {"xd59", 9}, {"xd5a", 9}, {"xd5b", 9},
    {"xd5c", 9}, {"xd5d", 9}, {"xd5e", 9}, {"xd5f", 9}, {"xdv1", 9}, {"xdv2", 9}, {"xdv3", 9}, {"xdv4", 9},
    {"xdv5", 9}, {"xdv6", 9}, {"xdv7", 9}, {"xdv8", 9}, {"xdv9", 9}, {"xdva", 9}, {"xdvb", 9}, {"xdvc", 9},
    {"xdvd", 9}, {"xdve", 9}, {"xdvf", 9}, {"xdhd", 9}, {"xdh2", 9}, {"AVmp", 9}, {"mp2v", 9}, {"hev1", 12},
    {"hvc1", 12}, {"h263", 35}, {"s263", 35}, {"H263", 35}, {"3IVD", 39},
};

const EntryType kAudioTypes[] = {
    {"mp4a", 26}, {"ac-3", 49}, {"sac3", 49}, {"ima4", 9}, {"samr", 15}, {".mp2", 31}, {".mp3", 33},
    {"\x55\x00\x73\x6D", 33}, {"alaw", 14},
};

// WAVE format tags of "ms" and "TS" entries.
const struct {
    uint16_t tag;
    int32_t encodeType;
} kFormatTags[] = {
    {0x0011, 9}, {0x706D, 26}, {0x4143, 26}, {0x0050, 31}, {0x0055, 33},
    {0x0069, 9}, {0x00FF, 26}, {0x1600, 26}, {0x2000, 49}, {0xA106, 26},
};

template <size_t N>
int32_t lookUp(const EntryType (&table)[N], const uint8_t* type)
{
    for (const EntryType& e : table)
        if (std::memcmp(e.type, type, 4) == 0)
            return e.encodeType;
    return 0;
}

// A descriptor length: up to four 7-bit groups, most significant first.
bool readDescriptorLength(const uint8_t* box, int64_t length, int64_t& pos, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= length)
            return false;
        const uint8_t b = box[pos++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

} // namespace

int64_t CStsdBox::Parse(const uint8_t* box, int64_t left, int kind)
{
    if (!box || left < 16)
        return left;
    const int64_t size = std::min<int64_t>(readBE32(box), left);
    m_kind = kind;
    if (size < 24 || (kind != 0 && kind != 1))
        return size;
    // The first sample entry, within the box.
    const uint8_t* e = box + 16;
    const int64_t entryLength = std::min<int64_t>(readBE32(e), size - 16);
    const uint8_t* type = e + 4;
    if (kind == 1) {
        if (entryLength < kAudioEntrySize)
            return size;
        m_channels = readBE16(e + 24);
        m_bitsPerSample = readBE16(e + 26);
        m_samplesPerSecond = readBE16(e + 32);
        m_encodeType = lookUp(kAudioTypes, type);
        if (m_encodeType == 0 && ((type[0] == 'm' && type[1] == 's') || (type[0] == 'T' && type[1] == 'S'))) {
            const uint16_t tag = readBE16(type + 2);
            for (const auto& t : kFormatTags)
                if (t.tag == tag)
                    m_encodeType = t.encodeType;
        }
        readCodecConfiguration(e + kAudioEntrySize, entryLength - kAudioEntrySize);
    } else {
        if (entryLength < kVisualEntrySize)
            return size;
        m_width = readBE16(e + 32);
        m_height = readBE16(e + 34);
        m_encodeType = lookUp(kVisualTypes, type);
        readCodecConfiguration(e + kVisualEntrySize, entryLength - kVisualEntrySize);
    }
    return size;
}

void CStsdBox::readCodecConfiguration(const uint8_t* from, int64_t length)
{
    const uint8_t* box = nullptr;
    int64_t boxLength = 0;
    if (m_kind == 0) {
        if (m_encodeType == kEncodeMpeg4 && findChildBox("esds", from, length, box, boxLength)) {
            if (GetESDSInfo(box, boxLength) == 0x6C)
                m_encodeType = kEncodeJpeg;
        } else if (m_encodeType == kEncodeH264 && findChildBox("avcC", from, length, box, boxLength)) {
            GetAVCCInfo(box, boxLength);
        } else if (m_encodeType == kEncodeH265 && findChildBox("hvcC", from, length, box, boxLength)) {
            GetHVCCInfo(box, boxLength);
        }
        return;
    }
    if (m_encodeType != kEncodeAac || !findChildBox("esds", from, length, box, boxLength))
        return;
    const int objectType = GetESDSInfo(box, boxLength);
    // MPEG audio layers 1 to 3 in an "mp4a" entry, as ffmpeg writes MP3: no
    // AudioSpecificConfig, so no ADTS headers.
    if (objectType == 0x6B || objectType == 0x69) {
        m_encodeType = kEncodeMp3;
        m_codec.clear();
        return;
    }
    if (m_codec.size() >= 2)
        m_channels = (m_codec[1] >> 3) & 0x0F;
}

int CStsdBox::GetESDSInfo(const uint8_t* box, int64_t length)
{
    if (!box || length < 13)
        return -1;
    int64_t pos = 12;
    uint32_t descriptorLength = 0;
    if (box[pos++] == 3) {
        if (!readDescriptorLength(box, length, pos, descriptorLength) || (descriptorLength & 0xFF) < 20)
            return -1;
        // ES id, then the flags and what they announce.
        if (pos + 3 > length)
            return -1;
        const uint8_t flags = box[pos + 2];
        pos += 3;
        if (flags & 0x80)
            pos += 2;
        if ((flags & 0x40) && pos < length)
            pos += 1 + box[pos];
        if (flags & 0x20)
            pos += 2;
    } else {
        pos = 15;
    }
    if (pos >= length || box[pos++] != 4 || !readDescriptorLength(box, length, pos, descriptorLength) ||
        pos >= length)
        return -1;
    const int objectType = box[pos];
    if (descriptorLength < 15)
        return objectType;
    pos += 13;
    if (pos >= length || box[pos++] != 5 || !readDescriptorLength(box, length, pos, descriptorLength) ||
        int64_t(descriptorLength) > length - pos)
        return objectType;
    m_codec.assign(box + pos, box + pos + descriptorLength);
    return objectType;
}

bool CStsdBox::appendNal(const uint8_t* nal, int64_t length)
{
    m_codec.insert(m_codec.end(), kStartCode, kStartCode + 4);
    m_codec.insert(m_codec.end(), nal, nal + length);
    return true;
}

int CStsdBox::GetAVCCInfo(const uint8_t* box, int64_t length)
{
    if (!box || length < 15) {
        SP_LOG(2, "GetAvccInfo Param Error %p, %d \n", static_cast<const void*>(box), int(length));
        return -1;
    }
    m_codec.clear();
    int64_t pos = 13;
    int counts[2] = {box[pos++] & 0x1F, 0};
    for (int set = 0; set < 2; ++set) {
        if (set == 1) {
            if (pos >= length)
                break;
            counts[1] = box[pos++];
        }
        for (int k = 0; k < counts[set]; ++k) {
            const int64_t nalLength = pos + 2 <= length ? readBE16(box + pos) : -1;
            if (nalLength < 0 || pos + 2 + nalLength > length) {
                SP_LOG(2, "Avcc Lost Nal Data, nalLength = %d, actualLength = %d \n", int(nalLength),
                       int(length - pos - 2));
                return 0;
            }
            appendNal(box + pos + 2, nalLength);
            pos += 2 + nalLength;
        }
    }
    SP_LOG(6, "Avcc Parse Success! SPSNum = %d, PPSNum = %d, CodecLen = %d \n", counts[0], counts[1],
           int(m_codec.size()));
    return 0;
}

int CStsdBox::GetHVCCInfo(const uint8_t* box, int64_t length)
{
    if (!box || length < 31) {
        SP_LOG(2, "GetHvccInfo Param Error %p, %d \n", static_cast<const void*>(box), int(length));
        return -1;
    }
    m_codec.clear();
    const int arrays = box[30];
    int64_t pos = 31;
    int nals = 0;
    // Each array: its NAL type, the number of units and every unit behind
    // its 16-bit length.
    for (int a = 0; a < arrays; ++a) {
        if (pos + 3 > length) {
            SP_LOG(2, "Hvcc Lost Nal Data, nalLength = %d, actualLength = %d \n", 0, int(length - pos));
            return 0;
        }
        const int count = readBE16(box + pos + 1);
        pos += 3;
        for (int k = 0; k < count; ++k) {
            const int64_t nalLength = pos + 2 <= length ? readBE16(box + pos) : -1;
            if (nalLength < 0 || pos + 2 + nalLength > length) {
                SP_LOG(2, "Hvcc Lost Nal Data, nalLength = %d, actualLength = %d \n", int(nalLength),
                       int(length - pos - 2));
                return 0;
            }
            appendNal(box + pos + 2, nalLength);
            pos += 2 + nalLength;
            ++nals;
        }
    }
    SP_LOG(6, "Hvcc Parse Success! nalNum = %d, CodecLen = %d \n", nals, int(m_codec.size()));
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
