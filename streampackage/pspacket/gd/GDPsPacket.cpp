#include "streampackage/pspacket/gd/GDPsPacket.h"

#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/MpegClock.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// 36 ms of audio in 90 kHz units per audio frame.
constexpr int64_t kAudioStep = 3240;
constexpr size_t kMapSize = 36;

const int32_t kVideoAccepted[] = {4, 2, 1};
const int32_t kAudioAccepted[] = {14, 22};

const PsStreamType kVideoTypes[] = {{2, 0x1B, 0}, {4, 0x1B, 0}, {8, 0x1B, 0}, {1, 0x10, 0}};
const PsStreamType kAudioTypes[] = {{14, 0x90, 0}, {22, 0x90, 0}};

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}};

const PsFlavour kFlavour = {kVideoAccepted, kAudioAccepted, kVideoTypes, kAudioTypes,
                            kVideoC,        kAudioC,        kVideoCPP,   kAudioCPP};

// Stuffing that brings `length` to a multiple of 4.
size_t padTo4(size_t length)
{
    return (4 - length % 4) % 4;
}

const uint8_t kStuffing[3] = {0xFF, 0xFF, 0xFF};

}  // namespace

CGDPsPacket::CGDPsPacket() : CPSPackaging(kFlavour) {}

int64_t CGDPsPacket::Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    m_lastVideoEncodeType = frame->encode_type;
    return CPSPackaging::Packet_Video_Frame(frame, out);
}

int64_t CGDPsPacket::Packet_PS_Header(const SGFrameInfo* frame, CSGBuffer& out, bool video, bool)
{
    return CPSPackaging::Packet_PS_Header(frame, out, video, true);
}

int64_t CGDPsPacket::Packet_PS_System_Header(const SGFrameInfo*, CSGBuffer&)
{
    return 0;
}

int64_t CGDPsPacket::Packet_PS_MAP(const SGFrameInfo*, CSGBuffer& out)
{
    advanceMapVersion(32);
    uint8_t* h = m_header;
    // The elementary map length says 24 while the two entries take 20:
    // what the platform expects.
    writeMapHead(h, kMapSize, uint8_t((m_mapVersion << 1) | 0xE1), 24);
    h[12] = m_lastVideoEncodeType == 1 ? 0x10 : 0x1B;
    h[13] = 0xE0;
    writeBE16(h + 14, 12);  // elementary_stream_info_length
    h[16] = 0x2A;
    h[17] = 0x0A;
    h[18] = 0x7F;
    h[19] = 0xFF;
    writeBE32(h + 20, m_frameRate ? uint32_t(90000 / (2 * uint64_t(m_frameRate))) : 0);
    h[24] = 0x1F;
    h[25] = 0xFE;
    h[26] = uint8_t(m_width / 8);
    h[27] = uint8_t(m_height / 8);
    h[28] = 0x90;
    h[29] = 0xC0;
    writeBE16(h + 30, 0);
    writeBE32(h + 32, 0);  // CRC_32 field, never filled
    return append(out, h, kMapSize);
}

int64_t CGDPsPacket::Packet_Video_PES(const uint8_t* payload, size_t length, CSGBuffer& out, bool first)
{
    uint8_t* h = m_header;
    writeBE32(h, 0x000001E0);
    size_t g = 0;
    size_t n = 0;
    if (first) {
        g = padTo4(length + 14);
        writeBE16(h + 4, uint16_t(length + g + 8));
        h[6] = 0x80;
        h[7] = 0x80;  // PTS only
        h[8] = uint8_t(g + 5);
        writePesTimestamp(h + 9, 0x2, m_videoPts);
        n = 14;
    } else {
        g = padTo4(length + 9);
        writeBE16(h + 4, uint16_t(length + g + 3));
        h[6] = 0x80;
        h[7] = 0x00;
        h[8] = uint8_t(g);
        n = 9;
    }
    if (append(out, h, n) < 0 || append(out, kStuffing, g) < 0 || append(out, payload, length) < 0) {
        return -1;
    }
    return int64_t(n + g + length);
}

int64_t CGDPsPacket::Packet_Audio_PES(const uint8_t* payload, size_t length, CSGBuffer& out)
{
    const size_t g = padTo4(length + 14);
    // PES_packet_length is 16 bits: a longer frame would get a wrapped one.
    if (length + g + 8 > 0xFFFF) {
        SP_LOG(kLogError, "Audio frame size(%zu) exceeds one PES packet.\n", length);
        return -1;
    }
    uint8_t* h = m_header;
    writeBE32(h, 0x000001C0);
    writeBE16(h + 4, uint16_t(length + g + 8));
    h[6] = 0x80;
    h[7] = 0x80;
    h[8] = uint8_t(g + 5);
    writePesTimestamp(h + 9, 0x2, m_audioPts);
    if (append(out, h, 14) < 0 || append(out, kStuffing, g) < 0 || append(out, payload, length) < 0) {
        return -1;
    }
    return int64_t(14 + g + length);
}

int64_t CGDPsPacket::Generate_PES_From_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    return cutVideoFrame(frame, out, true, "Cannot find prefix code while encode_type is h265(or h265).\n");
}

int64_t CGDPsPacket::Update_Video_Timestamp(const SGFrameInfo*)
{
    m_scr = m_videoPts;
    m_videoPts += 90000 / (m_frameRate ? m_frameRate : 25);
    m_videoDts = m_videoPts;
    return m_referenceTime;
}

int64_t CGDPsPacket::Update_Audio_Timestamp(const SGFrameInfo*)
{
    m_scr = m_audioPts;
    m_audioPts += kAudioStep;
    return m_referenceTime;
}

}  // namespace StreamPackage
}  // namespace Zolva
