#include "streampackage/flvpacket/FlvPacket.h"

#include <cstring>
#include <iterator>

#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/H264Nal.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{26, 0, 0, 0, {}}, {7, 11000, 8, 1, {}}, {16, 11000, 8, 1, {}}};
const SGCapacityInfo kVideoCpp[] = {{2, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{33, 0, 0, 0, {}}, {21, 11000, 8, 1, {}}, {30, 11000, 8, 1, {}}};

constexpr int32_t kEncodeAac = 26;
constexpr uint8_t kTagAudio = 8;
constexpr uint8_t kTagVideo = 9;
constexpr uint8_t kTagScript = 18;
constexpr size_t kTagHeader = 11;
constexpr size_t kPreviousTagSize = 4;
constexpr size_t kTagFrame = kTagHeader + kPreviousTagSize;
constexpr size_t kVideoTagHead = 5;  // frame kind, packet type, composition time
constexpr size_t kAacSequenceTag = kTagFrame + 4;
constexpr double kDefaultFrameRate = 25;

bool isKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20;
}

bool isPcm(int32_t encodeType)
{
    return encodeType == 7 || encodeType == 16;
}

// Tag header: type, data size, time stamp with its upper byte in the
// extended field, stream id 0.
size_t putTagHeader(uint8_t* p, uint8_t type, uint32_t dataSize, uint32_t timestamp)
{
    p[0] = type;
    writeBE24(p + 1, dataSize);
    writeBE24(p + 4, timestamp & 0xFFFFFF);
    p[7] = uint8_t(timestamp >> 24);
    writeBE24(p + 8, 0);
    return kTagHeader;
}

size_t putPreviousTagSize(uint8_t* p, uint32_t dataSize)
{
    return size_t(writeBE32(p, uint32_t(kTagHeader + dataSize)));
}

size_t putName(uint8_t* p, const char* name)
{
    const size_t n = std::strlen(name);
    writeBE16(p, uint16_t(n));
    std::memcpy(p + 2, name, n);
    return 2 + n;
}

size_t putNumber(uint8_t* p, const char* name, double v)
{
    size_t n = putName(p, name);
    p[n++] = 0x00;
    return n + size_t(writeBEDouble(p + n, v));
}

size_t putBoolean(uint8_t* p, const char* name, uint8_t v)
{
    size_t n = putName(p, name);
    p[n++] = 0x01;
    p[n++] = v;
    return n;
}

}  // namespace

CFlvPacket::CFlvPacket(int32_t type, const SGCreateParam* param) : CPackage(type, param), m_work(m_allocate(kWorkSize))
{
}

CFlvPacket::~CFlvPacket()
{
    if (m_work) {
        m_free(m_work);
    }
}

void CFlvPacket::restart()
{
    m_used = 0;
    m_position = 0;
    m_configVersion = m_profile = m_compatibility = m_level = 0;
    m_spsCount = m_ppsCount = 0;
    m_spsLength = m_ppsLength = 0;
    m_hasVideo = m_hasAudio = false;
    m_videoFrames = 0;
    m_pcmBytes = 0;
    m_aacFrames = 0;
    m_audioTimestamp = 0;
    m_audioFrames = 0;
    m_audioChannel = 0;
    m_meta = MetaData();
}

int CFlvPacket::Init()
{
    return kSGOk;
}

int CFlvPacket::Reset()
{
    return kSGOk;
}

int CFlvPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    restart();
    return kSGOk;
}

int CFlvPacket::InputData(SGFrameInfo* info)
{
    if (!frameDescriptorUsable(info)) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    if (info->frame_type == 2 && info->encode_type == kEncodeAac && size_t(info->frame_size) < kAdtsHeaderSize) {
        return kSGBadFrame;
    }
    if (!m_work) {
        return kSGNoMemory;
    }
    return info->frame_type == 1 ? packVideo(*info) : packAudio(*info);
}

uint8_t CFlvPacket::typeFlags() const
{
    if (m_type == kTypeStream) {
        return 5;
    }
    return uint8_t((m_hasVideo ? 1 : 0) + (m_hasAudio ? 4 : 0));
}

size_t CFlvPacket::putHeader(uint8_t* p) const
{
    std::memcpy(p, "FLV", 3);
    p[3] = 1;
    p[4] = typeFlags();
    writeBE32(p + 5, 9);
    writeBE32(p + 9, 0);
    return kHeaderSize;
}

size_t CFlvPacket::putMetaData(uint8_t* p) const
{
    uint8_t* d = p + kTagHeader;
    size_t n = 0;
    d[n++] = 0x02;
    n += putName(d + n, "onMetaData");
    d[n++] = 0x08;
    n += size_t(writeBE32(d + n, 12));
    n += putNumber(d + n, "duration", m_meta.duration);
    n += putNumber(d + n, "width", m_meta.width);
    n += putNumber(d + n, "height", m_meta.height);
    n += putNumber(d + n, "videodatarate", m_meta.videodatarate);
    n += putNumber(d + n, "framerate", m_meta.framerate);
    n += putNumber(d + n, "videocodecid", m_meta.videocodecid);
    n += putNumber(d + n, "audiodatarate", m_meta.audiodatarate);
    n += putNumber(d + n, "audiosamplerate", m_meta.audiosamplerate);
    n += putNumber(d + n, "audiosamplesize", m_meta.audiosamplesize);
    n += putBoolean(d + n, "stereo", m_meta.stereo);
    n += putNumber(d + n, "audiocodecid", m_meta.audiocodecid);
    n += putNumber(d + n, "filesize", m_meta.filesize);
    n += size_t(writeBE24(d + n, 9));
    putTagHeader(p, kTagScript, uint32_t(n), 0);
    return kTagHeader + n + putPreviousTagSize(d + n, uint32_t(n));
}

size_t CFlvPacket::putSequenceHeader(uint8_t* p) const
{
    const uint32_t dataSize = uint32_t(m_spsLength) + m_ppsLength + 16;
    putTagHeader(p, kTagVideo, dataSize, 0);
    uint8_t* d = p + kTagHeader;
    d[0] = 0x17;
    d[1] = 0;  // AVC sequence header
    writeBE24(d + 2, 0);
    d[5] = m_configVersion;
    d[6] = m_profile;
    d[7] = m_compatibility;
    d[8] = m_level;
    d[9] = 0xFF;
    d[10] = uint8_t(0xE0 + m_spsCount);
    writeBE16(d + 11, m_spsLength);
    std::memcpy(d + 13, m_sps, m_spsLength);
    size_t n = 13 + m_spsLength;
    d[n++] = m_ppsCount;
    n += size_t(writeBE16(d + n, m_ppsLength));
    std::memcpy(d + n, m_pps, m_ppsLength);
    n += m_ppsLength;
    return kTagHeader + n + putPreviousTagSize(d + n, dataSize);
}

uint32_t CFlvPacket::videoTimestamp() const
{
    // FLV time stamps are 32 bits wide and wrap.
    return uint32_t(uint64_t(double(m_videoFrames) * 1000 / m_meta.framerate));
}

void CFlvPacket::deliver()
{
    const uint32_t delivered = writePositioned(m_work, uint32_t(m_used), int64_t(m_position));
    m_position += delivered;
    m_meta.filesize += delivered;
    m_used = 0;
}

int CFlvPacket::packVideo(const SGFrameInfo& f)
{
    const bool key = isKeyFrame(f.frame_sub_type);
    if (!m_hasVideo && !key) {
        return kSGOk;
    }
    const size_t frameLength = size_t(f.frame_size);
    uint8_t sps[kParameterSetSpace];
    uint8_t pps[kParameterSetSpace];
    int spsLength = 0;
    int ppsLength = 0;
    size_t opening = 0;
    if (!m_hasVideo) {
        spsLength = findH264Sps(f.frame_pointer, frameLength, sps, sizeof(sps));
        ppsLength = findH264Pps(f.frame_pointer, frameLength, pps, sizeof(pps));
        opening = kHeaderSize + kMetaDataSize + kTagFrame + 16 + size_t(spsLength > 0 ? spsLength : 0) +
                  size_t(ppsLength > 0 ? ppsLength : 0);
    }
    const size_t converted = lengthPrefixedSize(f.frame_pointer, frameLength);
    if (opening + kTagFrame + kVideoTagHead + converted > kWorkSize) {
        SP_LOG(kLogError, "Video frame of %zu bytes exceeds the work buffer.\n", frameLength);
        return kSGNoMemory;
    }

    if (!m_hasVideo) {
        m_meta.videocodecid = 7;
        // Without a rate the stream is timed at 25 frames per second.
        m_meta.framerate = f.frame_rate > 0 ? double(f.frame_rate) : kDefaultFrameRate;
        m_meta.width = f.width;
        m_meta.height = f.height;
        m_hasVideo = true;
        if (spsLength > 0) {
            std::memcpy(m_sps, sps, size_t(spsLength));
            m_spsLength = uint16_t(spsLength);
            m_configVersion = 1;
            m_spsCount = 1;
            m_profile = spsLength > 1 ? sps[1] : 0;
            m_compatibility = spsLength > 2 ? sps[2] : 0;
            m_level = spsLength > 3 ? sps[3] : 0;
        }
        if (ppsLength > 0) {
            std::memcpy(m_pps, pps, size_t(ppsLength));
            m_ppsLength = uint16_t(ppsLength);
            m_ppsCount = 1;
        }
        m_used += putHeader(m_work + m_used);
        m_used += putMetaData(m_work + m_used);
        m_used += putSequenceHeader(m_work + m_used);
    }

    uint8_t* tag = m_work + m_used;
    uint8_t* d = tag + kTagHeader;
    d[0] = key ? 0x17 : 0x27;
    d[1] = 1;  // AVC NAL units
    writeBE24(d + 2, 0);
    const int written = annexBToLengthPrefixed(f.frame_pointer, frameLength, d + kVideoTagHead, converted);
    const uint32_t dataSize = uint32_t(kVideoTagHead + size_t(written > 0 ? written : 0));
    putTagHeader(tag, kTagVideo, dataSize, videoTimestamp());
    m_used += kTagHeader + dataSize;
    m_used += putPreviousTagSize(m_work + m_used, dataSize);

    deliver();
    ++m_videoFrames;
    m_meta.duration = m_videoFrames / m_meta.framerate;
    return kSGOk;
}

int CFlvPacket::packAudio(const SGFrameInfo& f)
{
    if (!m_hasVideo) {
        return kSGOk;
    }
    const bool aac = f.encode_type == kEncodeAac;
    const size_t payload = size_t(f.frame_size) - (aac ? kAdtsHeaderSize : 0);
    const size_t needed = aac ? (m_hasAudio ? 0 : kAacSequenceTag) + kTagFrame + 2 + payload : kTagFrame + 1 + payload;
    if (needed > kWorkSize) {
        SP_LOG(kLogError, "Audio frame of %zu bytes exceeds the work buffer.\n", size_t(f.frame_size));
        return kSGNoMemory;
    }
    if (++m_audioFrames == 1) {
        m_audioChannel = f.ma_cur_channel;
    } else if (f.ma_cur_channel != m_audioChannel) {
        return kSGOk;
    }

    const bool stereo = f.channels == 2;
    m_meta.stereo = stereo ? 1 : 0;
    m_meta.audiosamplerate = f.sample_rate;
    m_meta.audiosamplesize = f.bits_per_sample;
    uint8_t flags;
    if (aac) {
        m_meta.audiocodecid = 10;
        flags = f.bits_per_sample == 8 ? 0xAD : 0xAF;
    } else {
        m_meta.audiocodecid = 3;
        m_hasAudio = true;
        flags = 0x30;
        switch (f.sample_rate) {
        case 11000: flags |= 0x04; break;
        case 22000: flags |= 0x08; break;
        case 44000: flags |= 0x0C; break;
        default: break;
        }
        flags |= f.bits_per_sample == 16 ? 0x02 : 0;
        flags |= stereo ? 0x01 : 0;
    }

    if (aac && !m_hasAudio) {
        m_hasAudio = true;
        uint8_t* tag = m_work + m_used;
        putTagHeader(tag, kTagAudio, 4, m_audioTimestamp);
        tag[kTagHeader] = flags;
        tag[kTagHeader + 1] = 0;  // AAC sequence header
        aacConfigFromAdts(f.frame_pointer, size_t(f.frame_size), tag + kTagHeader + 2);
        putPreviousTagSize(tag + kTagHeader + 4, 4);
        m_used += kAacSequenceTag;
    }
    const size_t head = aac ? 2 : 1;
    const uint32_t dataSize = uint32_t(head + payload);
    uint8_t* tag = m_work + m_used;
    putTagHeader(tag, kTagAudio, dataSize, m_audioTimestamp);
    tag[kTagHeader] = flags;
    if (aac) {
        tag[kTagHeader + 1] = 1;  // AAC raw
    }
    std::memcpy(tag + kTagHeader + head, f.frame_pointer + (f.frame_size - int32_t(payload)), payload);
    m_used += kTagHeader + dataSize;
    m_used += putPreviousTagSize(m_work + m_used, dataSize);

    // The audio keeps a clock of its own, from the sound written since its
    // first tag, so no frame's rounding is carried into the next.
    if (aac) {
        ++m_aacFrames;
        if (f.sample_rate > 0) {
            m_audioTimestamp = uint32_t(m_aacFrames * 1024000 / uint64_t(f.sample_rate));
        }
    } else {
        m_pcmBytes += payload;
        const uint64_t bytesPerSecond = uint64_t(f.sample_rate) * uint64_t(f.channels) * uint64_t(f.bits_per_sample / 8);
        m_audioTimestamp = uint32_t(m_pcmBytes * 1000 / bytesPerSecond);
    }
    deliver();
    return kSGOk;
}

int CFlvPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    if (m_type != kTypeFile || !m_hasVideo || !m_work) {
        return kSGOk;
    }
    // The end-of-sequence tag goes behind the tags without moving the
    // position: frames that still come replace it, and the next end writes
    // it anew.
    const uint32_t dataSize = kVideoTagHead;
    uint8_t end[kTagFrame + kVideoTagHead];
    putTagHeader(end, kTagVideo, dataSize, videoTimestamp());
    end[kTagHeader] = 0x17;
    end[kTagHeader + 1] = 2;  // end of sequence
    writeBE24(end + kTagHeader + 2, 0);
    putPreviousTagSize(end + kTagHeader + dataSize, dataSize);
    const uint32_t delivered = writePositioned(end, sizeof(end), int64_t(m_position));

    MetaData running = m_meta;
    m_meta.filesize += delivered;
    size_t n = putHeader(m_work);
    n += putMetaData(m_work + n);
    writePositioned(m_work, uint32_t(n), 0);
    m_meta = running;
    return kSGOk;
}

bool CFlvPacket::IsSupported(const SGFrameInfo* info)
{
    if (!info) {
        return false;
    }
    if (info->frame_type == 1) {
        return info->encode_type == 2 || info->encode_type == 4;
    }
    if (info->frame_type != 2) {
        return false;
    }
    if (info->encode_type == kEncodeAac) {
        return true;
    }
    if (!isPcm(info->encode_type)) {
        return false;
    }
    const int32_t rate = info->sample_rate;
    return (rate == 5500 || rate == 11000 || rate == 22000 || rate == 44000) &&
           (info->bits_per_sample == 8 || info->bits_per_sample == 16) && (info->channels == 1 || info->channels == 2);
}

int CFlvPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list, count,
                          __FILE__, __LINE__);
}

int CFlvPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCpp, int(std::size(kVideoCpp)), kAudioCpp, int(std::size(kAudioCpp)), list,
                          count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
