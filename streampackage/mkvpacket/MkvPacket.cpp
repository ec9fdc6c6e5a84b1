#include "streampackage/mkvpacket/MkvPacket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/H264Nal.h"
#include "streampackage/tool/PackTime.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{26, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCpp[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{33, 0, 0, 0, {}}};

constexpr int32_t kEncodeMpeg4 = 1;
constexpr uint64_t kTracksOffset = kMkvSegmentStart + kMkvSeekAreaSize + kMkvInfoSize;  // T
constexpr uint64_t kFirstCluster = kMkvSegmentStart + kMkvHeaderAreaSize;
constexpr int64_t kUnix2001 = 978307200;  // 2001-01-01, the Matroska epoch
// Room for the longest SimpleBlock head in front of a block's payload.
constexpr size_t kBlockHead = 16;
constexpr char kAvcCodec[] = "V_MPEG4/ISO/AVC";  // written with its terminating zero
constexpr char kAspCodec[] = "V_MPEG4/ISO/ASP";
constexpr char kAacCodec[] = "A_AAC";
// How far a block may lie after and before its cluster: its time is a
// signed 16-bit offset from the cluster's.
constexpr uint64_t kReachAfter = 32767;
constexpr uint64_t kReachBefore = 32768;
// What a cluster holds of its track: a second.
constexpr uint64_t kClusterSpan = 1000;

bool isKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20;
}

bool isH264(int32_t encodeType)
{
    return encodeType == 2 || encodeType == 4;
}

bool startCode(const uint8_t* p, uint8_t code)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}

// The MPEG-4 configuration at the front of a first key frame: from the first
// visual object sequence (B0) or visual object (B5) start code up to the next
// group (B3) or picture (B6) start code. False when there is none.
bool findMpeg4Config(const uint8_t* p, size_t length, size_t& begin, size_t& end)
{
    if (length < 4) {
        return false;
    }
    size_t i = 0;
    for (; i + 4 <= length; ++i) {
        if (startCode(p + i, 0xB0) || startCode(p + i, 0xB5)) {
            break;
        }
    }
    for (size_t j = i + 4; j + 4 <= length; ++j) {
        if (startCode(p + j, 0xB3) || startCode(p + j, 0xB6)) {
            begin = i;
            end = j;
            return true;
        }
    }
    return false;
}

size_t entrySize(const MkvTrack& track)
{
    uint8_t scratch[1024];
    EbmlCursor out(scratch, sizeof(scratch));
    return writeTrackEntry(out, track) ? out.length() : sizeof(scratch);
}

// The audio entry the area must keep room for whatever comes first.
size_t audioEntrySize()
{
    MkvTrack audio;
    audio.video = false;
    audio.number = 2;
    audio.codecId = kAacCodec;
    audio.codecIdLength = sizeof(kAacCodec) - 1;
    audio.privateLength = 2;
    return entrySize(audio);
}

}  // namespace

CMkvPacket::CMkvPacket(int32_t type, const SGCreateParam* param)
    : CPackage(type, param), m_work(m_allocate(kWorkSize)), m_cues(new (std::nothrow) Cue[kMaxCues])
{
}

CMkvPacket::~CMkvPacket()
{
    if (m_work) {
        m_free(m_work);
    }
    delete[] m_cues;
}

int CMkvPacket::Init()
{
    return kSGOk;
}

int CMkvPacket::Reset()
{
    return kSGOk;
}

void CMkvPacket::write(const uint8_t* data, size_t length, uint64_t position)
{
    writePositioned(data, uint32_t(length), int64_t(position));
}

int CMkvPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    CSGAutoMutexLock lock(m_lock);
    if (!m_work || !m_cues) {
        return kSGBadFrame;
    }
    // Nothing of an earlier file stays.
    m_spsLength = m_ppsLength = 0;
    m_video = MkvTrack();
    m_audio = MkvTrack();
    m_hasVideo = m_hasAudio = false;
    m_videoEncodeType = 0;
    m_frameRate = 25;
    m_sampleRate = 0;
    m_videoFrames = m_audioFrames = 0;
    m_lastKeyTime = m_audioStart = 0;
    m_lastVideoTime = m_lastAudioTime = 0;
    m_clusterIndex = -1;
    m_clusterOffset = kFirstCluster;
    m_clusterTimecode = m_clusterHead = m_clusterBlocks = m_closedClusters = 0;
    m_cueCount = 0;
    m_lateBlockLogged = false;
    m_dateUtc = (currentTime() - kUnix2001) * 1000000000;

    // The whole header area at once. Until the end rewrites them, the
    // segment has the unknown size and the track list is empty, so even an
    // unfinished file reads.
    EbmlCursor out(m_work, kWorkSize);
    writeEbmlHeader(out);
    out.id(0x18538067);  // Segment
    out.size8(0x00FFFFFFFFFFFFFFull);
    writeSeekArea(out, 0, 0, 0);
    writeSegmentInfo(out, m_dateUtc);
    writeTracksHead(out, 0);
    writeVoid(out, kMkvTrackAreaSize - 12);
    if (!out.ok() || out.length() != kFirstCluster) {
        return kSGNoMemory;
    }
    write(m_work, out.length(), 0);
    m_position = kFirstCluster;
    m_begun = true;
    return kSGOk;
}

int CMkvPacket::InputData(SGFrameInfo* info)
{
    CSGAutoMutexLock lock(m_lock);
    if (!frameDescriptorUsable(info) || !m_begun) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    return info->frame_type == 1 ? inputVideo(*info) : inputAudio(*info);
}

int CMkvPacket::createVideoTrack(const SGFrameInfo& frame, size_t& skip)
{
    MkvTrack& t = m_video;
    t = MkvTrack();
    t.video = true;
    t.number = 1;
    t.frameRate = frame.frame_rate > 0 ? uint32_t(frame.frame_rate) : 25;
    t.width = uint16_t(frame.width);
    t.height = uint16_t(frame.height);
    t.codecIdLength = sizeof(kAvcCodec);
    if (isH264(frame.encode_type)) {
        t.codecId = kAvcCodec;
        EbmlCursor config(t.codecPrivate, sizeof(t.codecPrivate));
        if (!writeAvcConfig(config, m_sps, m_spsLength, m_pps, m_ppsLength)) {
            return kSGNoMemory;
        }
        t.privateLength = config.length();
    } else {
        t.codecId = kAspCodec;
        size_t begin = 0;
        size_t end = 0;
        if (findMpeg4Config(frame.frame_pointer, size_t(frame.frame_size), begin, end)) {
            if (end - begin > MkvTrack::kMaxPrivate) {
                return kSGNoMemory;
            }
            std::memcpy(t.codecPrivate, frame.frame_pointer + begin, end - begin);
            t.privateLength = end - begin;
            skip = end;  // the block starts with the picture
        }
    }
    // The track list must fit its area with the audio entry that may follow.
    if (entrySize(t) + audioEntrySize() > kMkvTrackEntriesMax) {
        return kSGNoMemory;
    }
    return kSGOk;
}

int CMkvPacket::inputVideo(const SGFrameInfo& frame)
{
    const uint8_t* data = frame.frame_pointer;
    const size_t length = size_t(frame.frame_size);
    const bool h264 = isH264(frame.encode_type);
    if (h264) {
        uint8_t unit[sizeof(m_sps)];
        if (int n = findH264Sps(data, length, unit, sizeof(unit)); n > 0) {
            std::memcpy(m_sps, unit, size_t(n));
            m_spsLength = size_t(n);
        }
        if (int n = findH264Pps(data, length, unit, sizeof(unit)); n > 0) {
            std::memcpy(m_pps, unit, size_t(n));
            m_ppsLength = size_t(n);
        }
    }
    const bool key = isKeyFrame(frame.frame_sub_type);
    if (m_hasVideo ? frame.encode_type != m_videoEncodeType : !key) {
        return kSGOk;
    }
    if (key && m_cueCount >= kMaxCues) {
        return kSGNoMemory;
    }
    size_t skip = 0;
    if (!m_hasVideo) {
        const int result = createVideoTrack(frame, skip);
        if (result != kSGOk) {
            return result;
        }
    }
    // The caller's bytes stay as they are: the block is built in the work
    // buffer, H.264 with every start code (3 or 4 bytes) turned into a length.
    const size_t payload = h264 ? lengthPrefixedSize(data, length) : length - skip;
    if (payload > kWorkSize - kBlockHead) {
        return kSGNoMemory;
    }
    if (h264) {
        annexBToLengthPrefixed(data, length, m_work + kBlockHead, payload);
    } else if (payload) {
        std::memcpy(m_work + kBlockHead, data + skip, payload);
    }
    if (!m_hasVideo) {
        m_hasVideo = true;
        m_videoEncodeType = frame.encode_type;
        m_frameRate = m_video.frameRate;
    }

    // The video clock runs from the frame count; a cluster holds a second.
    const uint64_t time = m_videoFrames * 1000 / m_frameRate;
    if (m_videoFrames % m_frameRate == 0) {
        startCluster(clusterTime(time, 1));
    }
    const int16_t timecode = blockTimecode(time, 1);
    if (key) {
        // The time the block carries in the file, where a seek finds it.
        const uint64_t stamped = uint64_t(int64_t(m_clusterTimecode) + timecode);
        Cue& cue = m_cues[m_cueCount++];
        cue.time = stamped;
        cue.cluster = m_clusterOffset;
        cue.relative = m_clusterHead - 12 + m_clusterBlocks;
        m_lastKeyTime = stamped;
    }
    writeBlock(payload, 1, timecode, key);
    ++m_videoFrames;
    return kSGOk;
}

int CMkvPacket::inputAudio(const SGFrameInfo& frame)
{
    if (!m_hasVideo) {
        return kSGOk;
    }
    const uint8_t* data = frame.frame_pointer;
    const size_t length = size_t(frame.frame_size);
    const bool adts = length >= kAdtsHeaderSize && data[0] == 0xFF && (data[1] & 0xF1) == 0xF1;
    if (!m_hasAudio) {
        // The track's configuration and, when the descriptor has none, its
        // rate come from the first ADTS header.
        const int32_t rate = frame.sample_rate > 0 ? frame.sample_rate : adtsSampleRate(data, length);
        if (!adts || rate <= 0) {
            return kSGOk;
        }
        m_audio = MkvTrack();
        m_audio.video = false;
        m_audio.number = 2;
        m_audio.codecId = kAacCodec;
        m_audio.codecIdLength = sizeof(kAacCodec) - 1;
        aacConfigFromAdts(data, length, m_audio.codecPrivate);
        m_audio.privateLength = 2;
        m_audio.samplingFrequency = rate;
        m_audio.channels = uint8_t(frame.channels);
        m_audio.bitDepth = uint8_t(std::clamp(frame.bits_per_sample, 0, 16));
        m_sampleRate = rate;
        m_audioStart = m_lastKeyTime;
        m_hasAudio = true;
    }
    size_t payload = 0;
    if (adts) {
        // The header's length may claim more than the frame holds.
        const size_t announced = adtsFrameLength(data, length);
        payload = std::min(announced > kAdtsHeaderSize ? announced - kAdtsHeaderSize : 0,
                           length - kAdtsHeaderSize);
    }
    if (payload > kWorkSize - kBlockHead) {
        return kSGNoMemory;
    }
    if (payload) {
        std::memcpy(m_work + kBlockHead, data + kAdtsHeaderSize, payload);
    }
    const uint64_t time = m_audioStart + m_audioFrames * 1024 * 1000 / uint64_t(m_sampleRate);
    ++m_audioFrames;
    writeBlock(payload, 2, blockTimecode(time, 2), true);
    return kSGOk;
}

uint64_t CMkvPacket::clusterTime(uint64_t time, uint8_t track) const
{
    // Video times count frames and audio times count samples, so one track
    // may run far ahead of the other (audio that went on while the video
    // paused, a source that drops frames). A cluster time is chosen that
    // every block still to come can reach through its signed 16-bit offset:
    // this block, the later ones of its track, and those of the other track,
    // which lie at or after its last time. As close to this block's own time
    // as that allows, so that its track runs on in the cluster.
    uint64_t low = time > kReachAfter ? time - kReachAfter : 0;
    if (m_clusterIndex >= 0) {
        low = std::max(low, m_clusterTimecode);  // clusters never go back
    }
    uint64_t high = time + kReachBefore;
    // The counters hold the blocks placed (audio's the one being placed too).
    const bool otherPlaced = track == 1 ? m_audioFrames > 0 : m_videoFrames > 0;
    if (otherPlaced) {
        high = std::min(high, (track == 1 ? m_lastAudioTime : m_lastVideoTime) + kReachBefore);
    }
    if (low > high) {
        // The tracks lie further apart than one cluster reaches: this block
        // keeps its time, and the cluster stays near the other track, so that
        // its blocks take an offset near their times. Not at the very end of
        // this block's reach, though: such a cluster holds no later block of
        // this track, and while the other track stays silent (it may have
        // ended) every block would get a cluster of its own. A second of
        // room behind this block keeps to a cluster a second.
        const uint64_t roomy = time > kReachAfter - kClusterSpan ? time - (kReachAfter - kClusterSpan) : 0;
        return std::max(low, roomy);
    }
    if (track == 1 && !otherPlaced) {
        // Audio that has not begun will start at the last key frame's time;
        // when that cannot be kept too, video that may never get audio
        // keeps its own clusters.
        const uint64_t reach = (m_hasAudio ? m_audioStart : m_lastKeyTime) + kReachBefore;
        if (reach >= low) {
            high = std::min(high, reach);
        }
    }
    return std::clamp(time, low, high);
}

int16_t CMkvPacket::blockTimecode(uint64_t time, uint8_t track)
{
    // A block later than its cluster by more than the offset reaches starts
    // a new one. A block that far before its cluster only happens when the
    // tracks lie more than 65.5 s apart; it cannot get a cluster of its own
    // (one behind the current would put the file out of order), so it takes
    // the earliest time the offset can give.
    int64_t relative = int64_t(time) - int64_t(m_clusterTimecode);
    if (relative > INT16_MAX) {
        startCluster(clusterTime(time, track));
        relative = int64_t(time) - int64_t(m_clusterTimecode);
    }
    (track == 1 ? m_lastVideoTime : m_lastAudioTime) = time;
    if (relative < INT16_MIN) {
        if (!m_lateBlockLogged) {
            m_lateBlockLogged = true;
            SP_LOG(kLogWarn,
                   "Track %u block at %llu ms lies %lld ms before its cluster at %llu ms; written at %lld ms, and "
                   "later blocks so far behind are not reported.\n",
                   unsigned(track), static_cast<unsigned long long>(time), static_cast<long long>(-relative),
                   static_cast<unsigned long long>(m_clusterTimecode),
                   static_cast<long long>(m_clusterTimecode) + INT16_MIN);
        }
        return INT16_MIN;
    }
    return int16_t(relative);
}

void CMkvPacket::startCluster(uint64_t timecode)
{
    if (m_clusterIndex >= 0) {
        const uint64_t total = m_clusterHead + m_clusterBlocks;
        m_closedClusters += total;
        m_clusterOffset += total;
    }
    ++m_clusterIndex;
    m_clusterTimecode = timecode;
    m_clusterBlocks = 0;
    uint8_t head[32];
    EbmlCursor out(head, sizeof(head));
    const uint64_t timecodeElement = m_clusterTimecode > 0xFFFFFFFFu ? 10 : 6;
    writeClusterHead(out, m_clusterTimecode, timecodeElement);
    m_clusterHead = out.length();
    write(head, out.length(), m_clusterOffset);
    m_position = m_clusterOffset + m_clusterHead;
}

void CMkvPacket::writeBlock(size_t payload, uint8_t track, int16_t timecode, bool key)
{
    uint8_t head[kBlockHead];
    EbmlCursor out(head, sizeof(head));
    writeSimpleBlockHead(out, payload, track, timecode, key);
    uint8_t* block = m_work + kBlockHead - out.length();
    std::memcpy(block, head, out.length());
    const size_t length = out.length() + payload;
    write(block, length, m_position);
    m_position += length;
    m_clusterBlocks += length;
    uint8_t size[8];
    EbmlCursor sizeField(size, sizeof(size));
    sizeField.size8(m_clusterHead - 12 + m_clusterBlocks);
    write(size, sizeof(size), m_clusterOffset + 4);
}

uint64_t CMkvPacket::cuesOffset() const
{
    return m_clusterIndex < 0 ? kFirstCluster : m_clusterOffset + m_clusterHead + m_clusterBlocks;
}

int CMkvPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    CSGAutoMutexLock lock(m_lock);
    if (!m_begun) {
        return kSGBadFrame;
    }
    // Track list and the Void behind it, to the first cluster.
    // (The entries were measured against the area when the tracks were made.)
    EbmlCursor tracks(m_work, 12 + kMkvTrackEntriesMax);
    writeTracksHead(tracks, 0);
    if (m_hasVideo) {
        writeTrackEntry(tracks, m_video);
    }
    if (m_hasAudio) {
        writeTrackEntry(tracks, m_audio);
    }
    const uint64_t n = tracks.length() - 12;
    tracks.patchSize8(4, n);
    EbmlCursor filler(m_work + tracks.length(), kMkvTrackAreaSize - tracks.length());
    writeVoid(filler, kMkvTrackAreaSize - 12 - n);
    write(m_work, tracks.length() + filler.length(), kTracksOffset);

    const uint64_t cues = cuesOffset();
    EbmlCursor seek(m_work, kMkvSeekAreaSize);
    writeSeekArea(seek, kMkvSeekAreaSize, kTracksOffset - kMkvSegmentStart, cues - kMkvSegmentStart);
    write(m_work, seek.length(), kMkvSegmentStart);

    // The cue points go out in pieces of the work buffer; their total comes first.
    uint64_t cueBytes = 0;
    for (uint32_t k = 0; k < m_cueCount; ++k) {
        uint8_t point[64];
        EbmlCursor one(point, sizeof(point));
        writeCuePoint(one, m_cues[k].time, m_cues[k].cluster - kMkvSegmentStart, m_cues[k].relative);
        cueBytes += one.length();
    }
    EbmlCursor head(m_work, kWorkSize);
    writeCuesHead(head, cueBytes);
    write(m_work, head.length(), cues);
    uint64_t at = cues + head.length();
    for (uint32_t k = 0; k < m_cueCount;) {
        EbmlCursor piece(m_work, kWorkSize);
        for (; k < m_cueCount && piece.length() + 64 <= kWorkSize; ++k) {
            writeCuePoint(piece, m_cues[k].time, m_cues[k].cluster - kMkvSegmentStart, m_cues[k].relative);
        }
        write(m_work, piece.length(), at);
        at += piece.length();
    }

    uint8_t size[8];
    EbmlCursor segment(size, sizeof(size));
    segment.size8(at - kMkvSegmentStart);
    write(size, sizeof(size), kMkvSegmentSizeOffset);
    return kSGOk;
}

bool CMkvPacket::IsSupported(const SGFrameInfo* info)
{
    CSGAutoMutexLock lock(m_lock);
    if (!info) {
        return false;
    }
    if (info->frame_type == 1) {
        return isH264(info->encode_type) || info->encode_type == kEncodeMpeg4;
    }
    return info->frame_type == 2 && info->encode_type == 26;
}

int CMkvPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    CSGAutoMutexLock lock(m_lock);
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list, count,
                          __FILE__, __LINE__);
}

int CMkvPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    CSGAutoMutexLock lock(m_lock);
    return selectCapacity(kind, kVideoCpp, int(std::size(kVideoCpp)), kAudioCpp, int(std::size(kAudioCpp)), list,
                          count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
