#include "streampackage/pspacket/pspackaging/PSPackaging.h"

#include <algorithm>
#include <cstdlib>

#include "streampackage/tool/AudioFrameDuration.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/H264Nal.h"
#include "streampackage/tool/MpegClock.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/PackageLog.h"
#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// The mux rate the pack header announces (program_mux_rate 6150 x 50).
constexpr int64_t kMuxRate = 307500;
// Not 65535: what the devices of the family write.
constexpr size_t kMaxVideoPesPayload = 61440;
constexpr size_t kMaxPesLength = 0xFFFF;

const uint8_t kSystemHeader[18] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0xA1, 0x9A, 0xC9,
                                   0x04, 0x21, 0xFF, 0xE0, 0xE0, 0xE6, 0xC0, 0xC0, 0x20};

bool isStartCodeVideo(int32_t encodeType)
{
    return encodeType == 2 || encodeType == 4 || encodeType == 8 || encodeType == 12;
}

// The 90 kHz clock of a millisecond time: it runs one second ahead, so
// that the first frames never need a time before 0.
int64_t clockOf(int64_t milliseconds)
{
    return milliseconds * 90 + 90000;
}

// Frame sub types that open a group of pictures in a program stream.
bool isPsKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20 || subType == 8;
}

}  // namespace

const PsStreamType* CPSPackaging::streamTypeRow(const SGFrameInfo* frame) const
{
    for (const PsStreamType& row : frame->frame_type == 1 ? m_flavour.videoTypes : m_flavour.audioTypes) {
        if (row.encodeType == frame->encode_type) {
            return &row;
        }
    }
    return nullptr;
}

bool CPSPackaging::chooseStreamType(const SGFrameInfo* frame)
{
    const PsStreamType* row = streamTypeRow(frame);
    if (!row) {
        SP_LOG(kLogError, "Encode type(%d) not support.\n", frame->encode_type);
        return false;
    }
    (frame->frame_type == 1 ? m_videoStreamType : m_audioStreamType) = row->streamType;
    return true;
}

bool CPSPackaging::Is_Frame_Supported(const SGFrameInfo* frame)
{
    if (!frame || (frame->frame_type != 1 && frame->frame_type != 2)) {
        return false;
    }
    std::span<const int32_t> accepted = frame->frame_type == 1 ? m_flavour.videoAccepted : m_flavour.audioAccepted;
    return std::find(accepted.begin(), accepted.end(), frame->encode_type) != accepted.end();
}

int CPSPackaging::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, m_flavour.videoC.data(), int(m_flavour.videoC.size()), m_flavour.audioC.data(),
                          int(m_flavour.audioC.size()), list, count, __FILE__, __LINE__);
}

int CPSPackaging::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, m_flavour.videoCPP.data(), int(m_flavour.videoCPP.size()),
                          m_flavour.audioCPP.data(), int(m_flavour.audioCPP.size()), list, count, __FILE__,
                          __LINE__);
}

int64_t CPSPackaging::append(CSGBuffer& out, const uint8_t* bytes, size_t n)
{
    return out.Write(bytes, n) == kSGOk ? int64_t(n) : -1;
}

int64_t CPSPackaging::Packet_One_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (!frameDescriptorUsable(frame)) {
        return -1;
    }
    const bool nothingPacked = m_videoFrameCount == 0 && m_audioFrameCount == 0;
    if (frame->frame_type == 1) {
        if (isPsKeyFrame(frame->frame_sub_type)) {
            m_keyFrameSeen = true;
            if (m_reanchorState == 1) {
                m_reanchorState = 2;
            }
        }
        if (!m_keyFrameSeen) {
            return 0;
        }
        if (nothingPacked) {
            m_referenceTime = frame->timestamp;
        }
        int64_t r = Packet_Video_Frame(frame, out);
        if (r >= 0) {
            ++m_videoFrameCount;
        }
        return r;
    }
    if (frame->frame_type == 2) {
        if (nothingPacked) {
            m_referenceTime = frame->timestamp;
        }
        if (frame->audio_reanchor == 1) {
            m_reanchorState = 1;
        }
        int64_t r = Packet_Audio_Frame(frame, out);
        if (r >= 0) {
            ++m_audioFrameCount;
        }
        return r;
    }
    SP_LOG(kLogError, "Frame type(%d) not support.\n", frame->frame_type);
    return -1;
}

int64_t CPSPackaging::Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (!chooseStreamType(frame)) {
        return -1;
    }
    Init_Parameter(frame);
    Update_Video_Timestamp(frame);
    switch (frame->frame_sub_type) {
    case 0: case 18: case 20: case 8:
        return Packet_Video_Key_Frame(frame, out);
    case 1: case 19: case 2:
        return Packet_Video_Non_Key_Frame(frame, out);
    default:
        SP_LOG(kLogError, "frame_sub_type(%d) not support.\n", frame->frame_sub_type);
        return -1;
    }
}

void CPSPackaging::Init_Parameter(const SGFrameInfo* frame)
{
    m_frameRate = adoptFrameRate(m_frameRate, frame->frame_rate);
    m_width = uint32_t(frame->width);
    m_height = uint32_t(frame->height);
}

int64_t CPSPackaging::Packet_Video_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    int64_t header, system, map, pes;
    if ((header = Packet_PS_Header(frame, out, true, false)) < 0 ||
        (system = Packet_PS_System_Header(frame, out)) < 0 || (map = Packet_PS_MAP(frame, out)) < 0 ||
        (pes = Generate_PES_From_Video_Frame(frame, out)) < 0) {
        return -1;
    }
    return header + system + map + pes;
}

int64_t CPSPackaging::Packet_Video_Non_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    int64_t header = Packet_PS_Header(frame, out, true, false);
    if (header < 0) {
        return -1;
    }
    int64_t pes = Generate_PES_From_Video_Frame(frame, out);
    return pes < 0 ? -1 : header + pes;
}

int64_t CPSPackaging::Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    if (!chooseStreamType(frame)) {
        return -1;
    }
    Update_Audio_Timestamp(frame);
    int64_t header = Packet_PS_Header(frame, out, false, false);
    if (header < 0) {
        return -1;
    }
    int64_t map = 0;
    // The map goes in front of the 1st, 26th, 51st ... audio frame.
    if (m_audioFrameCount % 25 == 0) {
        map = Packet_PS_MAP(frame, out);
        if (map < 0) {
            return -1;
        }
    }
    int64_t pes = Packet_Audio_PES(frame->frame_pointer, size_t(frame->frame_size), out);
    if (pes < 0) {
        return -1;
    }
    m_previousAudioDuration = uint32_t(GetAudioFrameDuration(frame) * 90);
    return header + map + pes;
}

int64_t CPSPackaging::Packet_PS_Header(const SGFrameInfo*, CSGBuffer& out, bool, bool stuffing)
{
    const uint64_t scr = mpegClock33(m_scr);
    uint8_t* h = m_header;
    h[0] = 0x00;
    h[1] = 0x00;
    h[2] = 0x01;
    h[3] = 0xBA;
    h[4] = uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03));
    h[5] = uint8_t(scr >> 20);
    h[6] = uint8_t(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03));
    h[7] = uint8_t(scr >> 5);
    h[8] = uint8_t(((scr << 3) & 0xF8) | 0x04);
    h[9] = 0x01;
    h[10] = 0x00;  // program_mux_rate 6150 and the markers
    h[11] = 0x60;
    h[12] = 0x1B;
    size_t n = 14;
    if (stuffing) {
        h[13] = 0xFA;
        h[14] = 0xFF;
        h[15] = 0xFF;
        n = 16;
    } else {
        h[13] = 0xF8;
    }
    return append(out, h, n);
}

int64_t CPSPackaging::Packet_PS_System_Header(const SGFrameInfo*, CSGBuffer& out)
{
    return append(out, kSystemHeader, sizeof(kSystemHeader));
}

void CPSPackaging::advanceMapVersion(uint8_t versions)
{
    if (m_videoStreamType != m_mappedVideoType || m_audioStreamType != m_mappedAudioType) {
        if (m_mappedVideoType != 0 || m_mappedAudioType != 0) {
            m_mapVersion = uint8_t((m_mapVersion + 1) % versions);
        }
        m_mappedVideoType = m_videoStreamType;
        m_mappedAudioType = m_audioStreamType;
    }
}

int64_t CPSPackaging::writePlainMap(CSGBuffer& out, uint8_t versionByte)
{
    uint8_t* h = m_header;
    size_t entries = 0;
    size_t p = 12;
    if (m_videoStreamType != 0) {
        h[p] = m_videoStreamType;
        h[p + 1] = 0xE0;
        h[p + 2] = 0x00;
        h[p + 3] = 0x00;
        p += 4;
        ++entries;
    }
    if (m_audioStreamType != 0) {
        h[p] = m_audioStreamType;
        h[p + 1] = 0xC0;
        h[p + 2] = 0x00;
        h[p + 3] = 0x00;
        p += 4;
        ++entries;
    }
    // The CRC_32 field is written as zeros: the devices never fill it.
    writeBE32(h + p, 0);
    p += 4;
    writeMapHead(h, p, versionByte, 4 * entries);
    return append(out, h, p);
}

void CPSPackaging::writeMapHead(uint8_t* map, size_t total, uint8_t versionByte, size_t elementaryMapLength)
{
    writeBE32(map, 0x000001BC);
    writeBE16(map + 4, uint16_t(total - 6));
    map[6] = versionByte;
    map[7] = 0xFF;
    writeBE16(map + 8, 0);  // program_stream_info_length
    writeBE16(map + 10, uint16_t(elementaryMapLength));
}

int64_t CPSPackaging::Packet_PS_MAP(const SGFrameInfo*, CSGBuffer& out)
{
    if (m_videoStreamType == 0 && m_audioStreamType == 0) {
        return 0;
    }
    advanceMapVersion(32);
    return writePlainMap(out, uint8_t(0xE0 | m_mapVersion));
}

int64_t CPSPackaging::Packet_Video_PES(const uint8_t* payload, size_t length, CSGBuffer& out, bool first)
{
    uint8_t* h = m_header;
    writeBE32(h, 0x000001E0);
    size_t n = 0;
    if (first) {
        writeBE16(h + 4, uint16_t(length + 13));
        h[6] = 0x80;
        h[7] = 0xC0;
        h[8] = 10;
        writePesTimestamp(h + 9, 0x3, m_videoPts);
        writePesTimestamp(h + 14, 0x1, m_videoDts);
        n = 19;
    } else {
        writeBE16(h + 4, uint16_t(length + 3));
        h[6] = 0x80;
        h[7] = 0x00;
        h[8] = 0x00;
        n = 9;
    }
    if (append(out, h, n) < 0 || append(out, payload, length) < 0) {
        return -1;
    }
    return int64_t(n + length);
}

int64_t CPSPackaging::Packet_Audio_PES(const uint8_t* payload, size_t length, CSGBuffer& out)
{
    // PES_packet_length is 16 bits: a longer frame would get a wrapped one.
    if (length + 8 > kMaxPesLength) {
        SP_LOG(kLogError, "Audio frame size(%zu) exceeds one PES packet.\n", length);
        return -1;
    }
    uint8_t* h = m_header;
    writeBE32(h, 0x000001C0);
    writeBE16(h + 4, uint16_t(length + 8));
    h[6] = 0x80;
    h[7] = 0x80;
    h[8] = 5;
    writePesTimestamp(h + 9, 0x2, m_audioPts);
    if (append(out, h, 14) < 0 || append(out, payload, length) < 0) {
        return -1;
    }
    return int64_t(14 + length);
}

int64_t CPSPackaging::Generate_PES_From_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out)
{
    return cutVideoFrame(frame, out, false, "Cannot find prefix code while encode_type is h264(or h265).\n");
}

int64_t CPSPackaging::cutVideoFrame(const SGFrameInfo* frame, CSGBuffer& out, bool fourByteOnly,
                                    const char* missingStartCodeText)
{
    const uint8_t* data = frame->frame_pointer;
    const size_t size = size_t(frame->frame_size);
    int64_t total = 0;
    bool first = true;
    // One segment as PES packets of at most kMaxVideoPesPayload bytes.
    auto writeSegment = [&](size_t from, size_t to) {
        while (from < to) {
            size_t chunk = to - from < kMaxVideoPesPayload ? to - from : kMaxVideoPesPayload;
            int64_t n = Packet_Video_PES(data + from, chunk, out, first);
            if (n < 0) {
                return false;
            }
            first = false;
            total += n;
            from += chunk;
        }
        return true;
    };

    if (!isStartCodeVideo(frame->encode_type)) {
        return writeSegment(0, size) ? total : -1;
    }
    // Bytes in front of the first start code are not written.
    bool found = false;
    size_t segmentStart = 0;
    size_t p = 0;
    while (p + 4 <= size) {
        size_t code = startCodeAt(data, size, p);
        if (code == 0 || (fourByteOnly && code != 4)) {
            ++p;
            continue;
        }
        if (found && !writeSegment(segmentStart, p)) {
            return -1;
        }
        found = true;
        segmentStart = p;
        p += 4;
    }
    if (!found) {
        SP_LOG(kLogError, "%s", missingStartCodeText);
        return -1;
    }
    return writeSegment(segmentStart, size) ? total : -1;
}

int64_t CPSPackaging::Update_Video_Timestamp(const SGFrameInfo* frame)
{
    const int64_t timestamp = frame->timestamp;
    const int64_t rate = m_frameRate ? m_frameRate : 25;
    if (m_videoFrameCount == 0) {
        // The first video frame starts with the clock audio has set, unless
        // the two agree within 128 ms.
        const int64_t d = std::llabs(m_referenceTime - timestamp);
        m_videoPts = clockOf(d < 128 ? timestamp : m_referenceTime);
    } else if (frame->timestamp == m_lastVideoTimestamp) {
        m_videoPts += (int64_t(frame->sequence) - int64_t(m_lastSequence)) * 90000 / rate;
    } else {
        m_videoPts += (int64_t(Adjust_Timestamp(frame)) - int64_t(m_lastVideoTimestamp)) * 90;
    }
    m_lastVideoTimestamp = frame->timestamp;
    m_lastSequence = frame->sequence;
    m_videoDts = m_videoPts - 90000 / rate;
    m_scr = m_videoDts - int64_t(frame->frame_size) * 90000 / kMuxRate;
    m_referenceTime = (m_videoPts - 90000) / 90;
    return m_referenceTime;
}

int64_t CPSPackaging::Update_Audio_Timestamp(const SGFrameInfo* frame)
{
    const int64_t timestamp = frame->timestamp;
    if (m_audioFrameCount == 0 || m_reanchorState == 2) {
        if (m_reanchorState == 2) {
            // Audio continues from the clock of the last packed frame.
            m_audioPts = clockOf(m_referenceTime);
            m_reanchorState = 0;
        } else {
            const int64_t d = std::llabs(m_referenceTime - timestamp);
            m_audioPts = clockOf(d < 128 ? timestamp : m_referenceTime);
        }
    } else if (frame->timestamp == 0) {
        m_audioPts += m_previousAudioDuration;
    } else {
        m_audioPts += (int64_t(Adjust_Timestamp(frame)) - int64_t(m_lastAudioTimestamp)) * 90;
    }
    m_lastAudioTimestamp = frame->timestamp;
    m_scr = m_audioPts - int64_t(frame->frame_size) * 90000 / kMuxRate;
    m_referenceTime = (m_audioPts - 90000) / 90;
    return m_referenceTime;
}

uint32_t CPSPackaging::Adjust_Timestamp(const SGFrameInfo* frame) const
{
    return adjustTimestamp(frame->frame_type == 1, frame->timestamp, m_lastVideoTimestamp,
                           m_lastAudioTimestamp, m_frameRate, m_previousAudioDuration);
}

}  // namespace StreamPackage
}  // namespace Zolva
