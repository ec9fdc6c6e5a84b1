#include "streampackage/pspacket/zvps/ZvPsPacket.h"

#include "streampackage/pspacket/zvps/ZvpsFormat.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackTime.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const int32_t kVideoAccepted[] = {4, 2, 129, 12, 1, 9, 11, 3};
const int32_t kAudioAccepted[] = {26, 31};

// Stream type and the ZVES codec code of each encode type.
const PsStreamType kVideoTypes[] = {{2, 0x1B, 2},  {4, 0x1B, 8}, {8, 0x1B, 8},   {1, 0x10, 1},  {12, 0x24, 12},
                                    {9, 0x02, 9}, {11, 0x80, 11}, {129, 0xB0, 2}, {3, 0xB1, 5}};
const PsStreamType kAudioTypes[] = {{26, 0x0F, 26}, {31, 0x04, 31}};

const SGCapacityInfo kVideoC[] = {
    {4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {3, 0, 0, 0, {}}, {9, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{26, 0, 0, 0, {}}, {31, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {
    {2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {3, 0, 0, 0, {}}, {6, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{33, 0, 0, 0, {}}, {38, 0, 0, 0, {}}};

const PsFlavour kFlavour = {kVideoAccepted, kAudioAccepted, kVideoTypes, kAudioTypes,
                            kVideoC,        kAudioC,        kVideoCPP,   kAudioCPP};

// The entry head and the descriptor fields both kinds share.
void writeEntryHead(uint8_t* entry, uint8_t streamType, uint8_t streamId, uint16_t code, uint32_t dateTime)
{
    entry[0] = streamType;
    entry[1] = streamId;
    writeBE16(entry + 2, uint16_t(kZvesDescriptorSize));
    uint8_t* d = entry + kZvesEntryHeadSize;
    for (size_t i = 0; i < sizeof(kZvesTag); ++i) {
        d[kZvesOffsetTag + i] = kZvesTag[i];
    }
    writeBE16(d + kZvesOffsetVersion, kZvesVersion);
    writeBE16(d + kZvesOffsetCodec, code);
    writeLE32(d + kZvesOffsetDateTime, dateTime);
}

}  // namespace

CZvPsPacket::CZvPsPacket() : CPSPackaging(kFlavour), m_startTime(currentTime()), m_frameTime(m_startTime) {}

int64_t CZvPsPacket::Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    // The base fails the frame when its encode type has no row.
    const PsStreamType* row = streamTypeRow(frame);
    m_videoCode = row ? row->zvpsCode : 0;
    m_codedWidth = uint16_t(frame->width + kZvesFieldBias);
    m_codedHeight = uint16_t(frame->height + kZvesFieldBias);
    m_codedFrameRate = uint16_t(uint32_t(frame->frame_rate) * kZvesFrameRateScale);
    if (frame->timestamp == 0 && m_frameRate != 0) {
        m_frameTime = m_startTime + m_videoFrameCount / m_frameRate;
    } else {
        m_frameTime = m_startTime + frame->timestamp / 1000;
    }
    m_videoDateTime = packDateTime(frame->frame_time ? int64_t(frame->frame_time) : m_frameTime);
    return CPSPackaging::Packet_Video_Frame(frame, out);
}

int64_t CZvPsPacket::Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    const PsStreamType* row = streamTypeRow(frame);
    m_audioCode = row ? row->zvpsCode : 0;
    m_codedSampleRate = uint32_t(frame->sample_rate) + kZvesFieldBias;
    m_codedBitsPerSample = uint16_t(frame->bits_per_sample + kZvesFieldBias);
    m_codedChannels = uint16_t(frame->channels + kZvesFieldBias);
    m_audioDateTime = packDateTime(frame->frame_time ? int64_t(frame->frame_time) : m_frameTime);
    return CPSPackaging::Packet_Audio_Frame(frame, out);
}

int64_t CZvPsPacket::Packet_Video_Non_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    int64_t header = Packet_PS_Header(frame, out, true, false);
    if (header < 0) {
        return -1;
    }
    // The map goes out again whenever the packed time moves on.
    int64_t system = 0;
    int64_t map = 0;
    if (m_videoDateTime != m_lastMappedDateTime) {
        if ((system = Packet_PS_System_Header(frame, out)) < 0 || (map = Packet_PS_MAP(frame, out)) < 0) {
            return -1;
        }
    }
    m_lastMappedDateTime = m_videoDateTime;
    int64_t pes = Generate_PES_From_Video_Frame(frame, out);
    return pes < 0 ? -1 : header + system + map + pes;
}

void CZvPsPacket::writeVideoEntry(uint8_t* entry) const
{
    writeEntryHead(entry, m_videoStreamType, 0xE0, m_videoCode, m_videoDateTime);
    uint8_t* d = entry + kZvesEntryHeadSize;
    writeBE16(d + kZvesOffsetWidth, m_codedWidth);
    writeBE16(d + kZvesOffsetHeight, m_codedHeight);
    writeBE16(d + kZvesOffsetFrameRate, m_codedFrameRate);
    writeBE16(d + kZvesOffsetRateScale, kZvesFrameRateScale);
}

void CZvPsPacket::writeAudioEntry(uint8_t* entry) const
{
    writeEntryHead(entry, m_audioStreamType, 0xC0, m_audioCode, m_audioDateTime);
    uint8_t* d = entry + kZvesEntryHeadSize;
    writeBE32(d + kZvesOffsetSampleRate, m_codedSampleRate);
    writeBE16(d + kZvesOffsetBitsPerSample, m_codedBitsPerSample);
    writeBE16(d + kZvesOffsetChannels, m_codedChannels);
}

int64_t CZvPsPacket::Packet_PS_MAP(const SGFrameInfo*, CSGBuffer& out)
{
    if (m_videoStreamType == 0 && m_audioStreamType == 0) {
        return 0;
    }
    advanceMapVersion(4);
    uint8_t* h = m_header;
    size_t p = 12;
    size_t entries = 0;
    if (m_videoStreamType != 0) {
        writeVideoEntry(h + p);
        p += kZvesEntrySize;
        ++entries;
    }
    if (m_audioStreamType != 0) {
        writeAudioEntry(h + p);
        p += kZvesEntrySize;
        ++entries;
    }
    writeBE32(h + p, 0);  // CRC_32 field, never filled
    p += 4;
    writeMapHead(h, p, uint8_t(0xE0 + 8 * m_mapVersion), kZvesEntrySize * entries);
    return append(out, h, p);
}

}  // namespace StreamPackage
}  // namespace Zolva
