#include "mediaparser/streamanalzyer/rmstream/RMStream.h"

#include <cstring>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

// Chunk id, size and object version.
constexpr int kChunkHeader = 10;
// The first packet lies behind the DATA chunk's packet count and next-header
// offset.
constexpr int kDataHeader = 18;
constexpr int kPacketHeader = 12;
constexpr uint32_t kRealAudioMark = 0x2E7261FD;
// Fixed parts of the RealAudio 4 and 5 headers, up to their codec data.
constexpr int kRealAudio4 = 73;
constexpr int kRealAudio5 = 78;

int32_t videoEncodeType(uint32_t tag)
{
    switch (tag) {
    case fourcc("RV10"):
    case fourcc("RV13"): return 42;
    case fourcc("RV20"):
    case fourcc("RVTR"): return 43;
    case fourcc("RV30"):
    case fourcc("RVT2"): return 44;
    case fourcc("RV40"): return 45;
    default: return 0;
    }
}

int32_t audioEncodeType(uint32_t tag)
{
    switch (tag) {
    case fourcc("dnet"): return 49;
    case fourcc("raac"):
    case fourcc("racp"): return 26;
    default: return 0;
    }
}

bool sameText(const uint8_t* text, int length, const char* expected)
{
    return size_t(length) == std::strlen(expected) && std::memcmp(text, expected, size_t(length)) == 0;
}

uint32_t be32At(CLogicData* data, int pos)
{
    return uint32_t(data->byteAt(pos)) << 24 | uint32_t(data->byteAt(pos + 1)) << 16 |
           uint32_t(data->byteAt(pos + 2)) << 8 | data->byteAt(pos + 3);
}

} // namespace

CRMStream::CRMStream() = default;
CRMStream::~CRMStream() = default;

bool CRMStream::readNumber(const uint8_t* p, int available, uint32_t* value, int* used)
{
    if (available < 2)
        return false;
    const uint16_t x = readBE16(p);
    if (x & 0x4000) {
        *value = x & 0x3FFF;
        *used = 2;
        return true;
    }
    if (available < 4)
        return false;
    *value = uint32_t(x & 0x7FFF) << 16 | readBE16(p + 2);
    *used = 4;
    return true;
}

int CRMStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    m_copies.clear();
    if (data->clearCount() != m_clears) {
        m_clears = data->clearCount();
        m_skip = 0;
        m_packetPos = 0;
    }
    if (!m_dataMode && !walkHeader(data))
        return kSPOk;
    const int size = data->size();
    int p = m_packetPos;
    while (size - p >= kPacketHeader) {
        const int length = data->byteAt(p + 2) << 8 | data->byteAt(p + 3);
        // A length below the header still moves the walk on by the header.
        const int step = length > kPacketHeader ? length : kPacketHeader;
        if (size - p < step)
            break;
        uint8_t* packet = data->getPointer(p, step);
        if (!packet)
            break;
        if (readBE16(packet) == 0 && length >= kPacketHeader)
            readPacket(packet, length);
        p += step;
    }
    m_packetPos = 0;
    return data->consume(p);
}

bool CRMStream::walkHeader(CLogicData* data)
{
    const int size = data->size();
    int c = 0;
    if (m_skip > 0) {
        c = m_skip < size ? int(m_skip) : size;
        m_skip -= c;
    }
    while (c < size - 3) {
        const uint32_t id = be32At(data, c);
        const bool read = id == fourcc(".RMF") || id == fourcc("PROP") || id == fourcc("MDPR");
        const bool skipped = id == fourcc("CONT") || id == fourcc("INDX");
        if (id == fourcc("DATA")) {
            if (size - c < kDataHeader)
                break;
            m_dataMode = true;
            m_packetPos = c + kDataHeader;
            return true;
        }
        if (!read && !skipped) {
            ++c;
            continue;
        }
        if (size - c < kChunkHeader)
            break;
        const int64_t chunkSize = be32At(data, c + 4);
        const uint16_t version = uint16_t(data->byteAt(c + 8) << 8 | data->byteAt(c + 9));
        if (chunkSize < kChunkHeader) {
            ++c;
            continue;
        }
        const uint16_t knownVersion = id == fourcc(".RMF") ? 1 : 0;
        if (read && version != knownVersion) {
            c += kChunkHeader;
            continue;
        }
        if (id == fourcc("MDPR")) {
            if (chunkSize > kMaxReadChunk) {
                ++c;
                continue;
            }
            if (size - c < chunkSize)
                break;
            const uint8_t* chunk = data->getPointer(c, int(chunkSize));
            if (!chunk)
                break;
            readMediaProperties(chunk, int(chunkSize));
            c += int(chunkSize);
            continue;
        }
        // The other chunks' fields are not used: they are dropped as they
        // arrive.
        if (chunkSize > kMaxSkipChunk) {
            ++c;
            continue;
        }
        if (size - c < chunkSize) {
            m_skip = c + chunkSize - size;
            c = size;
            break;
        }
        c += int(chunkSize);
    }
    data->consume(c);
    return false;
}

void CRMStream::readMediaProperties(const uint8_t* chunk, int size)
{
    // Stream number and seven 32-bit fields come first; then the name, the
    // MIME type and the type-specific data, each behind its length.
    int at = 40;
    if (size <= at)
        return;
    at += 1 + chunk[at];
    if (size <= at)
        return;
    const int mimeLength = chunk[at];
    const uint8_t* mime = chunk + at + 1;
    at += 1 + mimeLength;
    if (size - at < 4)
        return;
    const uint32_t dataLength = readBE32(chunk + at);
    at += 4;
    if (dataLength > uint32_t(size - at))
        return;
    const uint8_t* specific = chunk + at;
    if (sameText(mime, mimeLength, "audio/x-pn-realaudio"))
        readAudioHeader(specific, int(dataLength));
    else if (sameText(mime, mimeLength, "video/x-pn-realvideo"))
        readVideoInfo(specific, int(dataLength));
}

void CRMStream::readVideoInfo(const uint8_t* info, int length)
{
    if (length >= 12)
        m_videoEncodeType = videoEncodeType(readBE32(info + 8));
    if (length >= 14)
        m_width = readBE16(info + 12);
    if (length >= 16)
        m_height = readBE16(info + 14);
    if (length >= 24)
        m_frameRate = readBE16(info + 22);
}

void CRMStream::readAudioHeader(const uint8_t* header, int length)
{
    if (length < 6 || readBE32(header) != kRealAudioMark)
        return;
    const uint16_t version = readBE16(header + 4);
    int rateAt = 0;
    int tagAt = 0;
    int fixed = 0;
    if (version == 3) {
        m_audioEncodeType = 0;
        m_sampleRate = 8000;
        m_sampleSize = 16;
        m_channels = 1;
        return;
    }
    if (version == 4) {
        rateAt = 48;
        tagAt = 62;
        fixed = kRealAudio4;
    } else if (version == 5) {
        rateAt = 54;
        tagAt = 66;
        fixed = kRealAudio5;
    } else {
        return;
    }
    if (length < fixed)
        return;
    m_sampleRate = readBE16(header + rateAt);
    m_sampleSize = readBE16(header + rateAt + 4);
    m_channels = readBE16(header + rateAt + 6);
    m_audioEncodeType = audioEncodeType(readBE32(header + tagAt));
    uint32_t codecLength = readBE32(header + fixed - 4);
    if (codecLength > uint32_t(length - fixed))
        codecLength = uint32_t(length - fixed);
    m_audioCodecData.reset();
    if (codecLength > 0 && m_audioCodecData.append(header + fixed, int(codecLength), false) != kSPOk)
        m_audioCodecData.reset();
}

void CRMStream::readPacket(uint8_t* packet, int length)
{
    const uint16_t stream = readBE16(packet + 4);
    if (stream == 0)
        readVideoPacket(packet, length);
    else if (stream == 1)
        deliverAudio(packet, length);
}

void CRMStream::readVideoPacket(const uint8_t* packet, int length)
{
    const uint8_t* payload = packet + kPacketHeader;
    const int n = length - kPacketHeader;
    if (n < 1)
        return;
    const uint8_t h = payload[0];
    const int kind = h >> 6;
    int k = 1;
    if (h < 192)
        ++k; // sequence number
    uint32_t total = 0;
    if (kind != 1) {
        uint32_t offset = 0;
        int used = 0;
        if (!readNumber(payload + k, n - k, &total, &used))
            return;
        k += used;
        if (!readNumber(payload + k, n - k, &offset, &used))
            return;
        k += used + 1;
    }
    if (k > n)
        return;
    const int part = n - k;
    if (m_fragmentsDropped || m_fragments.size() + int64_t(part) > kMaxFrame) {
        if (!m_fragmentsDropped)
            SP_LOG(3, "video frame above %d bytes dropped\n", kMaxFrame);
        m_fragments.reset();
        m_fragmentsDropped = true;
    } else if (part > 0 && m_fragments.append(payload + k, part, false) != kSPOk) {
        m_fragments.reset();
        m_fragmentsDropped = true;
    }
    if (!(kind & 2))
        return;
    if (!m_fragmentsDropped)
        deliverVideo(total, packet);
    m_fragments.reset();
    m_fragmentsDropped = false;
}

void CRMStream::deliverVideo(uint32_t totalLength, const uint8_t* packet)
{
    const int size = m_fragments.size();
    uint8_t* copy = m_copies.pushCopy(m_fragments.data(), size);
    if (!copy)
        return;
    SP_FRAME_INFO info{};
    info.frametype = 1;
    info.framesubtype = (packet[11] & 2) ? 0 : 1;
    info.encodetype = m_videoEncodeType;
    info.width = m_width;
    info.height = m_height;
    info.rate = m_frameRate;
    info.frameptr = copy;
    info.bodyptr = copy;
    info.framedatalen = size;
    info.framebodylen = size;
    info.timestamp = int32_t(readBE32(packet + 6));
    info.frameseq = nextCounterValue();
    info.valid = totalLength != uint32_t(size) ? 2 : 0;
    fillFrameInfo(&info);
    DeliverFrame(&info, nullptr);
}

void CRMStream::deliverAudio(uint8_t* packet, int length)
{
    if (!m_frameCallBack)
        return;
    SP_FRAME_INFO info{};
    info.frametype = 2;
    info.encodetype = m_audioEncodeType;
    info.samplespersec = m_sampleRate;
    info.bitspersample = m_sampleSize;
    info.channels = m_channels;
    info.frameptr = packet + kPacketHeader;
    info.bodyptr = packet + kPacketHeader;
    info.framedatalen = length - kPacketHeader;
    info.framebodylen = length - kPacketHeader;
    info.codecdata = m_audioCodecData.size() > 0 ? m_audioCodecData.data() : nullptr;
    info.codecdatalen = m_audioCodecData.size();
    info.timestamp = int32_t(readBE32(packet + 6));
    info.frameseq = nextCounterValue2();
    m_frameCallBack->OnFrame(&info, nullptr);
}

} // namespace StreamParser
} // namespace Zolva
