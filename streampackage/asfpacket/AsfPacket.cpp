#include "streampackage/asfpacket/AsfPacket.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/AudioFormatTag.h"
#include "streampackage/tool/AudioFrameDuration.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Mpeg4Config.h"
#include "streampackage/tool/PackTime.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}, {26, 0, 0, 0, {}}, {16, 0, 0, 0, {}}, {10, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCpp[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {33, 0, 0, 0, {}}, {30, 0, 0, 0, {}}, {24, 0, 0, 0, {}}};

constexpr int32_t kEncodeMpeg4 = 1;
constexpr int32_t kEncodeMjpeg = 3;
constexpr int32_t kEncodeAac = 26;
constexpr uint8_t kStreamVideo = 0x01;
constexpr uint8_t kStreamAudio = 0x02;
constexpr uint8_t kKeyFrameBit = 0x80;
constexpr uint32_t kFlagsFile = 2;       // seekable
constexpr uint32_t kFlagsBroadcast = 3;  // broadcast, seekable
constexpr int64_t kSeconds1601To1970 = 11644473600;

bool isKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20 || subType == 8;
}

size_t packetsOf(size_t length)
{
    return (length + kAsfPayloadSize - 1) / kAsfPayloadSize;
}

// Whole milliseconds of a clock that sums fractional durations: a sum that
// should be whole but came out a hair below it still counts as whole.
int64_t wholeMs(double clock)
{
    return int64_t(std::floor(clock + 1e-6));
}

}  // namespace

CAsfPacket::CAsfPacket(int32_t type, const SGCreateParam* param) : CPackage(type, param), m_work(m_allocate(kWorkSize))
{
    restart();
}

CAsfPacket::~CAsfPacket()
{
    if (m_work) {
        m_free(m_work);
    }
}

void CAsfPacket::restart()
{
    m_used = 0;
    m_position = 0;
    m_header = AsfHeader();
    m_videoSetUp = false;
    m_videoStarted = false;
    m_videoBase = 0;
    m_frameDuration = 40;
    m_videoClock = 0;
    m_videoTime = 0;
    m_videoObject = 1;
    m_lastKeyPacket = 0;
    m_lastKeyPacketCount = 0;
    m_codecDataLength = 0;
    m_audioObject = 1;
    m_audioStart = 0;
    m_audioClock = 0;
    m_audioDuration = 0;
    m_audioTime = 0;
    m_audioChannel = 0;
}

int CAsfPacket::Init()
{
    return kSGOk;
}

int CAsfPacket::Reset()
{
    m_header.index.clear();
    return kSGOk;
}

int CAsfPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    restart();
    return kSGOk;
}

int CAsfPacket::InputData(SGFrameInfo* info)
{
    if (!frameDescriptorUsable(info)) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    if (!m_work) {
        return kSGNoMemory;
    }
    return info->frame_type == 1 ? inputVideo(*info) : inputAudio(*info);
}

void CAsfPacket::setUpHeader()
{
    AsfHeader& h = m_header;
    if (fileMode()) {
        h.flags = kFlagsFile;
        h.creationDate = uint64_t(currentTime() + kSeconds1601To1970) * 10000000u;
    } else {
        // A broadcast has no size, count or length; its audio stream is
        // declared now with the default values, whatever comes later.
        h.flags = kFlagsBroadcast;
        h.fileSize = h.creationDate = h.dataPackets = h.playDuration = h.sendDuration = 1;
        h.hasAudio = true;
    }
    h.hasVideo = true;
    std::memcpy(h.video.codecData, m_codecData, m_codecDataLength);
    h.video.codecDataLength = uint32_t(m_codecDataLength);
    m_videoSetUp = true;
    h.writePreamble(m_work + m_used);
    m_used += kAsfPreamble;
}

int CAsfPacket::inputVideo(const SGFrameInfo& f)
{
    const bool key = isKeyFrame(f.frame_sub_type);
    if (!key && !m_videoSetUp) {
        flush();
        return kSGOk;
    }
    const uint8_t* payload = f.frame_pointer;
    size_t length = size_t(f.frame_size);
    Mpeg4ConfigSpan config;
    if (key && f.encode_type == kEncodeMpeg4) {
        config = findMpeg4Config(payload, length);
        const size_t configLength = config.end - config.begin;
        const size_t store = m_videoSetUp ? kCodecDataStore : kAsfCodecDataSpace;
        if (config.complete && configLength > store) {
            SP_LOG(kLogError, "MPEG-4 configuration of %zu bytes exceeds the %zu kept for it.\n", configLength, store);
            return kSGNoMemory;
        }
    }
    if (config.complete) {
        payload += config.end;
        length -= config.end;
    }
    const size_t packets = packetsOf(length);
    if ((m_videoSetUp ? 0 : kAsfPreamble) + packets * kAsfPacketSize > kWorkSize) {
        SP_LOG(kLogError, "Video frame of %zu bytes exceeds the work buffer.\n", length);
        return kSGNoMemory;
    }

    if (key) {
        const int32_t rate = f.frame_rate;
        m_frameDuration = rate < 1 ? 40 : 1000.0 / rate;
        m_header.video.width = f.width;
        m_header.video.height = f.height;
        m_header.video.compression = f.encode_type == kEncodeMpeg4   ? fourcc("M4S2")
                                     : f.encode_type == kEncodeMjpeg ? fourcc("MJPG")
                                                                     : fourcc("H264");
        m_header.video.timePerFrame = rate > 0 ? 10000000 / rate : 0;
        if (f.encode_type == kEncodeMpeg4) {
            m_codecDataLength = config.complete ? config.end - config.begin : 0;
            std::memcpy(m_codecData, f.frame_pointer + config.begin, m_codecDataLength);
        }
        if (!m_videoSetUp) {
            setUpHeader();
        }
    }
    // The stream properties keep what the first key frame said; later key
    // frames only change the working values above.
    if (!m_videoStarted) {
        m_videoStarted = true;
        m_videoBase = f.timestamp;
        m_videoClock = 0;
    } else {
        m_videoClock += m_frameDuration;
    }
    m_videoTime = wholeMs(m_videoClock);
    if (key) {
        m_lastKeyPacket = uint32_t(m_header.totalDataPackets);
        m_lastKeyPacketCount = uint16_t(packets);
    }
    packetise(payload, length, uint8_t(kStreamVideo | (key ? kKeyFrameBit : 0)), m_videoObject, m_videoTime);
    ++m_videoObject;
    if (m_videoTime > int64_t(m_header.index.size()) * 1000) {
        m_header.index.push_back({m_lastKeyPacket, m_lastKeyPacketCount});
    }
    if (fileMode()) {
        m_header.playDuration = m_header.sendDuration = uint64_t(m_videoTime) * 10000;
    }
    flush();
    return kSGOk;
}

int CAsfPacket::inputAudio(const SGFrameInfo& f)
{
    if (!m_videoSetUp) {
        return kSGOk;
    }
    if (f.encode_type == kEncodeAac && size_t(f.frame_size) < kAdtsHeaderSize) {
        return kSGBadFrame;
    }
    if (m_audioObject > 1 && f.ma_cur_channel != m_audioChannel) {
        return kSGOk;
    }
    const size_t length = size_t(f.frame_size);
    if (packetsOf(length) * kAsfPacketSize > kWorkSize) {
        SP_LOG(kLogError, "Audio frame of %zu bytes exceeds the work buffer.\n", length);
        return kSGNoMemory;
    }
    if (!m_header.hasAudio) {
        AsfAudioStream& a = m_header.audio;
        a.formatTag = audioFormatTag(f.encode_type);
        a.channels = uint16_t(f.channels);
        a.sampleRate = uint32_t(f.sample_rate);
        a.bitsPerSample = uint16_t(f.bits_per_sample);
        if (a.formatTag == 0xFF) {
            aacConfigFromAdts(f.frame_pointer, length, a.aacConfig);
        }
        m_header.hasAudio = true;
    }
    if (m_audioObject == 1) {
        m_audioStart = f.timestamp >= m_videoBase ? int64_t(f.timestamp - m_videoBase) : 0;
        m_audioChannel = f.ma_cur_channel;
        m_audioClock = 0;
    } else {
        m_audioClock += m_audioDuration;
    }
    m_audioTime = m_audioStart + wholeMs(m_audioClock);
    packetise(f.frame_pointer, length, kStreamAudio | kKeyFrameBit, m_audioObject, m_audioTime);
    ++m_audioObject;
    m_audioDuration = GetAudioFrameDuration(&f);
    flush();
    return kSGOk;
}

void CAsfPacket::packetise(const uint8_t* data, size_t length, uint8_t streamNumber, int32_t objectNumber,
                           int64_t presentation)
{
    const size_t packets = packetsOf(length);
    const uint32_t sendTime = uint32_t(m_audioTime < m_videoTime ? m_audioTime : m_videoTime);
    for (size_t i = 0; i < packets; ++i) {
        const size_t offset = i * kAsfPayloadSize;
        const size_t n = length - offset < kAsfPayloadSize ? length - offset : kAsfPayloadSize;
        uint8_t* p = m_work + m_used;
        p += writeLE8(p, 0x82);  // error correction present, 2 bytes
        p += writeLE16(p, 0);
        p += writeLE8(p, 0x90);  // padding length as WORD, no packet length, no sequence
        p += writeLE8(p, 0x5D);  // BYTE stream, object number and replicated length, DWORD offset
        p += writeLE16(p, uint16_t(kAsfPayloadSize - n));
        p += writeLE32(p, sendTime);
        p += writeLE16(p, 0);
        p += writeLE8(p, streamNumber);
        p += writeLE8(p, uint8_t(objectNumber));
        p += writeLE32(p, uint32_t(offset));
        p += writeLE8(p, 8);
        p += writeLE32(p, uint32_t(length));
        p += writeLE32(p, uint32_t(presentation));
        std::memcpy(p, data + offset, n);
        std::memset(p + n, 0, kAsfPayloadSize - n);
        m_used += kAsfPacketSize;
    }
    m_header.totalDataPackets += packets;
    m_header.dataObjectSize += packets * kAsfPacketSize;
    if (fileMode()) {
        m_header.dataPackets += packets;
    }
}

void CAsfPacket::flush()
{
    writePositioned(m_work, uint32_t(m_used), int64_t(m_position));
    m_position += m_used;
    m_used = 0;
}

int CAsfPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    if (!fileMode() || !m_videoSetUp || !m_work) {
        return kSGOk;
    }
    // The index goes behind the packets without moving the write position:
    // frames that still come replace it, and the next end writes it anew.
    const std::vector<uint8_t> index = m_header.simpleIndex();
    writePositioned(index.data(), uint32_t(index.size()), int64_t(m_position));
    m_header.fileSize = m_position + index.size();
    m_header.writePreamble(m_work);
    writePositioned(m_work, uint32_t(kAsfPreamble), 0);
    return kSGOk;
}

bool CAsfPacket::IsSupported(const SGFrameInfo* info)
{
    if (!info) {
        return false;
    }
    if (info->frame_type == 1) {
        switch (info->encode_type) {
        case 4: case 2: case 1: case 3: return true;
        default: return false;
        }
    }
    if (info->frame_type == 2) {
        switch (info->encode_type) {
        case 14: case 22: case 26: case 16: case 10: return true;
        default: return false;
        }
    }
    return false;
}

int CAsfPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list, count,
                          __FILE__, __LINE__);
}

int CAsfPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCpp, int(std::size(kVideoCpp)), kAudioCpp, int(std::size(kAudioCpp)), list,
                          count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
