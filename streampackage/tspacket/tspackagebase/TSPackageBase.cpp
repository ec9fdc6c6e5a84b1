#include "streampackage/tspacket/tspackagebase/TSPackageBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "streampackage/tool/AudioFrameDuration.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/Checksum.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/MpegClock.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr int64_t kPacketSize = 188;
// The PCR runs 10 ms ahead of what it stamps.
constexpr int64_t kPcrLead = 900;

const uint8_t kAccessUnitDelimiter[6] = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0};

bool isTsKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20;
}

// A piece written behind the previous ones: moves the destination on.
bool advance(int64_t written, uint8_t*& destination, int64_t& room, int64_t& total)
{
    if (written < 0) {
        return false;
    }
    destination += written;
    room -= written;
    total += written;
    return true;
}

// Transport packets of a PES of `length` bytes: 176 payload bytes in the
// first, 182 in each further one.
int64_t packetsForPes(int64_t length)
{
    return length <= 176 ? 1 : 1 + (length - 176 + 181) / 182;
}

// Whether a PES of `length` bytes can go into `room`; a frame that cannot is
// refused before it is copied, so that no PES buffer grows to its size.
bool pesFits(int64_t room, int64_t length)
{
    if (packetsForPes(length) * kPacketSize > room) {
        SP_LOG(kLogError, "pDestBuf(size: %d) cannot hold whole PES(size: %d).\n", int(room),
               int(std::min<int64_t>(length, INT32_MAX)));
        return false;
    }
    return true;
}

bool roomForPacket(int64_t room)
{
    if (room < kPacketSize) {
        SP_LOG(kLogError, "pDestBuf's size(%d) is not enough to hold a TS pack.\n", int(room));
        return false;
    }
    return true;
}

}  // namespace

int64_t CTSPackageBase::Packet_One_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    if (!destination) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pDestBuf");
        return -1;
    }
    if (room <= 0) {
        SP_LOG(kLogError, "Size %s is zero.\n", "nDestLen");
        return -1;
    }
    if (!frame) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pFrameInfo");
        return -1;
    }
    if (frame->frame_type != 1 && frame->frame_type != 2) {
        SP_LOG(kLogError, "Frame type(%d) not support.\n", frame->frame_type);
        return -1;
    }
    // Packets of a failed frame are never delivered: their continuity
    // counts are taken back, or readers would see a gap. Nor does a key
    // frame that was not delivered open the stream for the frames after it,
    // which would reach the reader with no tables and no picture to refer to.
    const uint8_t counters[4] = {m_videoCounter, m_audioCounter, m_patCounter, m_pmtCounter};
    const bool keyFrameSeen = m_keyFrameSeen;
    const bool video = frame->frame_type == 1;
    int64_t r = video ? Packet_Video_Frame(destination, room, frame) : Packet_Audio_Frame(destination, room, frame);
    if (r < 0) {
        m_videoCounter = counters[0];
        m_audioCounter = counters[1];
        m_patCounter = counters[2];
        m_pmtCounter = counters[3];
        m_keyFrameSeen = keyFrameSeen;
    } else if (video) {
        ++m_videoFrameCount;
    } else {
        ++m_audioFrameCount;
    }
    return r;
}

bool CTSPackageBase::writeTables(uint8_t*& destination, int64_t& room, int64_t& total, const SGFrameInfo* frame)
{
    return advance(Packet_TSPack_PAT(destination, room, frame), destination, room, total) &&
           advance(Packet_TSPack_PMT(destination, room, frame), destination, room, total);
}

int64_t CTSPackageBase::Packet_Video_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    if (Init_Encode_Type(frame) < 0) {
        return -1;
    }
    Init_Video_Parameters(frame);
    Update_Video_Timestamp(frame);
    if (isTsKeyFrame(frame->frame_sub_type)) {
        m_keyFrameSeen = true;
        return Packet_Video_Key_Frame(destination, room, frame);
    }
    if ((frame->frame_sub_type == 1 || frame->frame_sub_type == 2) && m_keyFrameSeen) {
        return Packet_Video_Non_Key_Frame(destination, room, frame);
    }
    SP_LOG(kLogError, "Frame sub type(%d) not support.\n", frame->frame_sub_type);
    return -1;
}

int64_t CTSPackageBase::Packet_Video_Key_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    int64_t total = 0;
    if (!writeTables(destination, room, total, frame) ||
        !advance(Packet_Video_PES(destination, room, frame), destination, room, total)) {
        return -1;
    }
    return total;
}

int64_t CTSPackageBase::Packet_Video_Non_Key_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    return Packet_Video_PES(destination, room, frame);
}

int64_t CTSPackageBase::Packet_Audio_Frame(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    if (Init_Encode_Type(frame) < 0) {
        return -1;
    }
    Init_Audio_Parameters(frame);
    Update_Audio_Timestamp(frame);
    int64_t total = 0;
    // The tables go in front of the 1st, 11th, 21st ... audio frame.
    if (m_audioFrameCount % 10 == 0 && !writeTables(destination, room, total, frame)) {
        return -1;
    }
    if (!advance(Packet_Audio_PES(destination, room, frame), destination, room, total)) {
        return -1;
    }
    m_previousAudioDuration = uint32_t(GetAudioFrameDuration(frame) * 90);
    return total;
}

int CTSPackageBase::Init_Encode_Type(const SGFrameInfo* frame)
{
    const bool video = frame->frame_type == 1;
    if (!video && frame->frame_type != 2) {
        return 0;
    }
    const char* kind = video ? "Video" : "Audio";
    const uint8_t type = video ? Get_Video_Stream_Type(frame->encode_type) : Get_Audio_Stream_Type(frame->encode_type);
    if (type == 0) {
        SP_LOG(kLogError, "%s Encode type(%d) not support.\n", kind, frame->encode_type);
        return -1;
    }
    uint8_t& stored = video ? m_videoStreamType : m_audioStreamType;
    if (type != stored) {
        if (stored != 0) {
            SP_LOG(kLogInfo, "%s Encode Type Changed, old value:%d, new value:%d.\n", kind, stored, type);
        }
        stored = type;
    }
    return 0;
}

void CTSPackageBase::Init_Video_Parameters(const SGFrameInfo* frame)
{
    m_frameRate = adoptFrameRate(m_frameRate, frame->frame_rate);
    m_previousSequence = m_currentSequence;
    m_currentSequence = frame->sequence;
    if (m_reanchorState == 1 && isTsKeyFrame(frame->frame_sub_type)) {
        m_reanchorState = 2;
    }
    if (!m_startTimeGiven && m_videoFrameCount == 0 && m_audioFrameCount == 0) {
        m_referenceTime = frame->timestamp;
    }
}

void CTSPackageBase::Init_Audio_Parameters(const SGFrameInfo* frame)
{
    if (!m_startTimeGiven && m_videoFrameCount == 0 && m_audioFrameCount == 0) {
        m_referenceTime = frame->timestamp;
    }
    if (frame->audio_reanchor == 1) {
        m_reanchorState = 1;
    }
}

int64_t CTSPackageBase::firstClock(uint32_t timestamp, bool otherPacked, uint32_t otherTimestamp,
                                   int64_t otherPts) const
{
    const int64_t d = otherPacked ? std::llabs(int64_t(timestamp) - int64_t(otherTimestamp)) : 128;
    if (m_startTimeGiven || d >= 128) {
        return m_referenceTime * 90;
    }
    if (timestamp < otherTimestamp) {
        const int64_t pts = otherPts - 90 * d;
        return pts < 0 ? 0 : pts;
    }
    return otherPts + 90 * d;
}

void CTSPackageBase::Update_Video_Timestamp(const SGFrameInfo* frame)
{
    if (m_videoFrameCount == 0) {
        m_videoPts = firstClock(frame->timestamp, m_audioFrameCount > 0, m_lastAudioTimestamp, m_audioPts);
        m_startTimeGiven = false;
    } else if (frame->timestamp == 0) {
        // No time stamp: step by the sequence numbers, carrying the ticks a
        // frame rate that does not divide 90000 leaves over.
        int64_t k = int64_t(m_currentSequence) - int64_t(m_previousSequence);
        if (k < 0) {
            k = 1;
        }
        const float step = 90000.0f / float(m_frameRate ? m_frameRate : 25) * float(k);
        m_stepRemainder += step - std::trunc(step);
        m_videoPts += int64_t(std::trunc(step)) + int64_t(std::trunc(m_stepRemainder));
        m_stepRemainder -= std::trunc(m_stepRemainder);
    } else {
        m_videoPts += (int64_t(Adjust_Timestamp(frame)) - int64_t(m_lastVideoTimestamp)) * 90;
    }
    m_videoDts = m_videoPts;
    m_pcr = m_videoDts - kPcrLead;
    m_lastVideoTimestamp = frame->timestamp;
    m_referenceTime = m_videoPts / 90;
}

void CTSPackageBase::Update_Audio_Timestamp(const SGFrameInfo* frame)
{
    if (m_audioFrameCount == 0 || m_reanchorState == 2) {
        if (m_reanchorState == 2) {
            m_audioPts = m_referenceTime * 90;
            m_reanchorState = 0;
        } else {
            m_audioPts = firstClock(frame->timestamp, m_videoFrameCount > 0, m_lastVideoTimestamp, m_videoPts);
            m_startTimeGiven = false;
        }
    } else if (frame->timestamp != 0) {
        m_audioPts += (int64_t(Adjust_Timestamp(frame)) - int64_t(m_lastAudioTimestamp)) * 90;
    } else {
        m_audioPts += m_previousAudioDuration;
    }
    m_pcr = m_audioPts - kPcrLead;
    m_lastAudioTimestamp = frame->timestamp;
    m_referenceTime = m_audioPts / 90;
}

uint32_t CTSPackageBase::Adjust_Timestamp(const SGFrameInfo* frame)
{
    return adjustTimestamp(frame->frame_type == 1, frame->timestamp, m_lastVideoTimestamp, m_lastAudioTimestamp,
                           m_frameRate, m_previousAudioDuration);
}

uint8_t CTSPackageBase::Get_Video_Stream_Type(int32_t encodeType)
{
    switch (encodeType) {
    case 1: return 0x10;
    case 2: case 4: case 8: return 0x1B;
    case 9: return 0x02;
    case 12: return 0x24;
    default: return 0;
    }
}

uint8_t CTSPackageBase::Get_Audio_Stream_Type(int32_t encodeType)
{
    switch (encodeType) {
    case 14: case 22: return 0x90;
    case 26: return 0x0F;
    case 31: return 0x04;
    default: return 0;
    }
}

bool CTSPackageBase::Set_Media_Info(const SGPackageParam* param)
{
    if (!param) {
        return true;
    }
    if (param->has_video) {
        m_videoStreamType = Get_Video_Stream_Type(param->video_encode_type);
        m_frameRate = param->frame_rate < 0 ? 0 : uint32_t(param->frame_rate);
    }
    if (param->has_audio) {
        m_audioStreamType = Get_Audio_Stream_Type(param->audio_encode_type);
    }
    if (param->start_time != -1) {
        m_referenceTime = param->start_time;
        m_startTimeGiven = true;
    }
    return true;
}

int64_t CTSPackageBase::Packet_TSPack_PAT(uint8_t* destination, int64_t room, const SGFrameInfo*)
{
    if (!roomForPacket(room)) {
        return -1;
    }
    uint8_t* t = destination;
    t[0] = 0x47;
    t[1] = 0x40;  // payload_unit_start_indicator, PID 0
    t[2] = 0x00;
    t[3] = uint8_t(0x10 | m_patCounter);
    m_patCounter = (m_patCounter + 1) & 0x0F;
    t[4] = 0x00;  // pointer_field
    t[5] = 0x00;  // table_id
    writeBE16(t + 6, 0xB00D);
    writeBE16(t + 8, 0x0001);  // transport_stream_id
    t[10] = 0xC1;
    t[11] = 0x00;
    t[12] = 0x00;
    writeBE16(t + 13, 0x0001);  // program_number
    writeBE16(t + 15, uint16_t(0xE000 | m_pmtPid));
    writeBE32(t + 17, crc32Mpeg2(t + 5, 12));
    std::memset(t + 21, 0xFF, kPacketSize - 21);
    return kPacketSize;
}

int64_t CTSPackageBase::Packet_TSPack_PMT(uint8_t* destination, int64_t room, const SGFrameInfo*)
{
    if (!roomForPacket(room)) {
        return -1;
    }
    if (m_videoStreamType != m_mappedVideoType || m_audioStreamType != m_mappedAudioType) {
        if (m_mappedVideoType != 0 || m_mappedAudioType != 0) {
            m_pmtVersion = (m_pmtVersion + 1) & 0x1F;
        }
        m_mappedVideoType = m_videoStreamType;
        m_mappedAudioType = m_audioStreamType;
    }
    uint8_t* t = destination;
    t[0] = 0x47;
    writeBE16(t + 1, uint16_t(0x4000 | m_pmtPid));
    t[3] = uint8_t(0x10 | m_pmtCounter);
    m_pmtCounter = (m_pmtCounter + 1) & 0x0F;
    t[4] = 0x00;  // pointer_field
    t[5] = 0x02;  // table_id
    writeBE16(t + 8, 0x0001);  // program_number
    t[10] = uint8_t(0xC1 | (m_pmtVersion << 1));
    t[11] = 0x00;
    t[12] = 0x00;
    uint16_t pcrPid = 0xFFFF;
    if (m_videoStreamType != 0) {
        pcrPid = uint16_t(0xE000 | m_videoPid);
    } else if (m_audioStreamType != 0) {
        pcrPid = uint16_t(0xE000 | m_audioPid);
    }
    writeBE16(t + 13, pcrPid);
    writeBE16(t + 15, 0xF000);  // program_info_length 0
    size_t c = 17;
    const struct {
        uint8_t type;
        uint16_t pid;
    } entries[] = {{m_videoStreamType, m_videoPid}, {m_audioStreamType, m_audioPid}};
    for (const auto& e : entries) {
        if (e.type == 0) {
            continue;
        }
        t[c] = e.type;
        writeBE16(t + c + 1, uint16_t(0xE000 | e.pid));
        writeBE16(t + c + 3, 0xF000);  // ES_info_length 0
        c += 5;
    }
    writeBE16(t + 6, uint16_t(0xB000 | (c - 4)));
    writeBE32(t + c, crc32Mpeg2(t + 5, c - 5));
    std::memset(t + c + 4, 0xFF, kPacketSize - (c + 4));
    return kPacketSize;
}

int64_t CTSPackageBase::Packet_Video_PES(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    const uint8_t* data = frame->frame_pointer;
    const size_t size = size_t(frame->frame_size);
    // Players that need an access unit delimiter in front of each picture
    // get one behind the 4-byte start code of H.264 (not encode type 8).
    const bool delimiter = (frame->encode_type == 4 || frame->encode_type == 2) && size > 4 && data[0] == 0 &&
                           data[1] == 0 && data[2] == 0 && data[3] == 1 && data[4] != 0x09;
    const size_t total = 19 + (delimiter ? sizeof(kAccessUnitDelimiter) : 0) + size;
    if (!pesFits(room, int64_t(total))) {
        return -1;
    }
    uint8_t h[19];
    writeBE32(h, 0x000001E0);
    // A video PES too long for the 16-bit field says 0: unbounded.
    writeBE16(h + 4, total - 6 > 0xFFFF ? 0 : uint16_t(total - 6));
    h[6] = 0x84;  // data_alignment_indicator
    h[7] = 0xC0;  // PTS and DTS
    h[8] = 0x0A;
    writePesTimestamp(h + 9, 0x3, m_videoPts);
    writePesTimestamp(h + 14, 0x1, m_videoDts);
    m_pes.Clear();
    if (m_pes.Write(h, sizeof(h)) != kSGOk ||
        (delimiter && m_pes.Write(kAccessUnitDelimiter, sizeof(kAccessUnitDelimiter)) != kSGOk) ||
        m_pes.Write(data, size) != kSGOk) {
        return -1;
    }
    return Packet_TSPack_PES(destination, room, m_pes.Data(), int64_t(m_pes.Length()), true);
}

int64_t CTSPackageBase::Packet_Audio_PES(uint8_t* destination, int64_t room, const SGFrameInfo* frame)
{
    if (!frame->frame_pointer) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pFrameInfo->frame_pointer");
        return -1;
    }
    if (frame->frame_size <= 0) {
        SP_LOG(kLogError, "Size %s is zero.\n", "pFrameInfo->frame_size");
        return -1;
    }
    const size_t size = size_t(frame->frame_size);
    // PES_packet_length is 16 bits: a longer frame would get a wrapped one.
    if (size + 8 > 0xFFFF) {
        SP_LOG(kLogError, "Audio frame size(%zu) exceeds one PES packet.\n", size);
        return -1;
    }
    uint8_t h[14];
    writeBE32(h, 0x000001C0);
    writeBE16(h + 4, uint16_t(size + 8));
    h[6] = 0x84;
    h[7] = 0x80;  // PTS only
    h[8] = 0x05;
    writePesTimestamp(h + 9, 0x2, m_audioPts);
    m_pes.Clear();
    if (m_pes.Write(h, sizeof(h)) != kSGOk || m_pes.Write(frame->frame_pointer, size) != kSGOk) {
        return -1;
    }
    return Packet_TSPack_PES(destination, room, m_pes.Data(), int64_t(m_pes.Length()), false);
}

int64_t CTSPackageBase::Packet_TSPack_PES(uint8_t* destination, int64_t room, const uint8_t* pes, int64_t length,
                                          bool video)
{
    if (!pes) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pPESBuf");
        return -1;
    }
    if (length <= 0) {
        SP_LOG(kLogError, "Size %s is zero.\n", "nPESLen");
        return -1;
    }
    const uint16_t pid = video ? m_videoPid : m_audioPid;
    uint8_t& counter = video ? m_videoCounter : m_audioCounter;
    const uint64_t pcr = mpegClock33(m_pcr);
    int64_t written = 0;
    int64_t left = length;
    bool first = true;
    while (left > 0) {
        if (room < kPacketSize) {
            SP_LOG(kLogError, "pDestBuf(size: %d) cannot hold whole PES(size: %d).\n", int(room), int(left));
            return -1;
        }
        uint8_t* t = destination;
        t[0] = 0x47;
        writeBE16(t + 1, uint16_t((first ? 0x4000 : 0) | pid));
        t[3] = uint8_t(0x30 | counter);
        counter = (counter + 1) & 0x0F;
        // Every packet has an adaptation field, padded with stuffing when the
        // PES ends inside it; the first also carries the PCR.
        const int64_t capacity = first ? 176 : 182;
        const int64_t stuffing = left < capacity ? capacity - left : 0;
        size_t p = 4;
        t[p++] = uint8_t((first ? 7 : 1) + stuffing);
        t[p++] = first ? 0x10 : 0x00;
        if (first) {
            t[p++] = uint8_t(pcr >> 25);
            t[p++] = uint8_t(pcr >> 17);
            t[p++] = uint8_t(pcr >> 9);
            t[p++] = uint8_t(pcr >> 1);
            t[p++] = uint8_t(((pcr & 1) << 7) | 0x7E);
            t[p++] = 0x00;
        }
        std::memset(t + p, 0xFF, size_t(stuffing));
        p += size_t(stuffing);
        const int64_t chunk = capacity - stuffing;
        std::memcpy(t + p, pes + (length - left), size_t(chunk));
        left -= chunk;
        destination += kPacketSize;
        room -= kPacketSize;
        written += kPacketSize;
        first = false;
    }
    return written;
}

}  // namespace StreamPackage
}  // namespace Zolva
