// CMkvPacket: the Matroska file writer (writer type 13, file keyword "MKV"):
// one H.264 or MPEG-4 part 2 video track and at most one AAC track. The file
// is laid out ahead: a fixed 1000-byte area behind the segment start holds the
// seek head, the segment information and the track list; one-second clusters
// of SimpleBlocks follow (with one more wherever a block's time lies too far
// past its cluster's for the 16-bit offset; cluster times never decrease and
// are chosen so that the blocks of both tracks keep their times, unless the
// tracks lie more than 65.5 s apart); the cues come at the end. Every block
// goes out through the positioned write at its absolute file offset and
// sizes are rewritten in place, so the output must be seekable.
//
// Owns a 2 MiB work buffer (from the allocation callback) in which every
// element is built, and the cue table; the caller's frame bytes are only
// read. Every operation holds the writer's own lock.
#pragma once

#include <cstdint>

#include "streampackage/mkvpacket/MkvElements.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tool/SGMutex.h"

namespace Zolva {
namespace StreamPackage {

class CMkvPacket : public CPackage
{
public:
    static constexpr int32_t kTypeCode = 13;
    static constexpr uint32_t kWorkSize = 0x200000;
    static constexpr uint32_t kMaxCues = 102400;

    explicit CMkvPacket(int32_t type = kTypeCode, const SGCreateParam* param = nullptr);
    ~CMkvPacket() override;
    CMkvPacket(const CMkvPacket&) = delete;
    CMkvPacket& operator=(const CMkvPacket&) = delete;

    int Init() override;
    int Reset() override;
    // Starts a new file with the header area; 3 without a work buffer.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // The track list, the cues and the final sizes; 3 when no file was begun.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // 0 (also for a frame dropped: before the first key frame, audio before
    // video, another encode type than the track's); 3 for a bad descriptor
    // or no file begun; 4 when the frame does not fit the work buffer, the
    // cue table is full or the track list would not fit its area; 5 refused
    // by IsSupported.
    int InputData(SGFrameInfo* info) override;
    using CPackage::InputData;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

private:
    struct Cue
    {
        uint64_t time;
        uint64_t cluster;   // file offset
        uint64_t relative;  // in the cluster's content
    };

    int inputVideo(const SGFrameInfo& frame);
    int inputAudio(const SGFrameInfo& frame);
    int createVideoTrack(const SGFrameInfo& frame, size_t& skip);
    // The block of `payload` bytes already behind its head room in the work
    // buffer goes into the current cluster.
    void writeBlock(size_t payload, uint8_t track, int16_t timecode, bool key);
    // A new cluster at `timecode` (milliseconds) behind the current one.
    void startCluster(uint64_t timecode);
    // The time of a cluster that a block of `track` at `time` opens: one
    // that this block and every later block of both tracks can reach while
    // the tracks lie no more than 65.5 s apart; never before the current one.
    uint64_t clusterTime(uint64_t time, uint8_t track) const;
    // The block's time relative to its cluster: a new cluster when the block
    // lies too far past the cluster for the 16-bit offset, the earliest
    // offset (logged once per file) when it lies too far before.
    int16_t blockTimecode(uint64_t time, uint8_t track);
    uint64_t trackEntriesSize(const MkvTrack& track) const;
    uint64_t cuesOffset() const;
    void write(const uint8_t* data, size_t length, uint64_t position);

    CSGMutex m_lock;
    uint8_t* m_work;
    Cue* m_cues;
    bool m_begun = false;
    uint64_t m_position = 0;  // of the next sequential write
    int64_t m_dateUtc = 0;

    // Parameter sets as last seen, for the AVC configuration.
    uint8_t m_sps[255] = {};
    size_t m_spsLength = 0;
    uint8_t m_pps[255] = {};
    size_t m_ppsLength = 0;

    MkvTrack m_video;
    MkvTrack m_audio;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    int32_t m_videoEncodeType = 0;
    uint32_t m_frameRate = 25;
    int32_t m_sampleRate = 0;
    uint64_t m_videoFrames = 0;
    uint64_t m_audioFrames = 0;
    uint64_t m_lastKeyTime = 0;
    uint64_t m_audioStart = 0;  // the key frame time the first audio frame met
    uint64_t m_lastVideoTime = 0;  // own times of each track's last block
    uint64_t m_lastAudioTime = 0;

    int64_t m_clusterIndex = -1;
    uint64_t m_clusterOffset = 0;
    uint64_t m_clusterTimecode = 0;
    uint64_t m_clusterHead = 0;    // ID, size and Timecode element
    uint64_t m_clusterBlocks = 0;  // bytes of its SimpleBlocks
    uint64_t m_closedClusters = 0; // total bytes of the clusters before it
    uint32_t m_cueCount = 0;
    bool m_lateBlockLogged = false;  // a block too far before its cluster was reported
};

}  // namespace StreamPackage
}  // namespace Zolva
