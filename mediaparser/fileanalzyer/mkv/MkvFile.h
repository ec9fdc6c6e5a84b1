// CMKVFile: file analyzer of Matroska files. Walks the EBML structure
// itself: the EBML header, the Segment's children (the track list found
// through the SeekHead when there is one) and every Cluster, whose blocks
// become one index entry per frame. Frames are handed out as players want
// them: H.264 with start codes and the track's parameter sets in front of
// key frames that do not begin with them, MPEG-4 key frames behind the
// track's decoder configuration, AAC behind an ADTS header, everything else
// as the block holds it. No time stamps are given.
//
// Every element is read whole (within the bytes the file has and the size
// cap) before it is parsed, so nothing is walked past the bytes read. The
// walk ends with 9 at anything it cannot step over: a header without a
// length marker, an unknown size below the Segment, an element above the
// cap.
//
// ParseFile runs on the indexing thread; readFrame, the index queries,
// getProgress and stop may come from other threads meanwhile. The track
// list, the per-frame block sizes, the analyzer's own file handle and the
// frame buffers are used under the analyzer's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/fileanalzyer/mkv/MkvElements.h"

namespace Zolva {
namespace StreamParser {

class CPosFileReader;

class CMKVFile : public IFileAnalzyer {
public:
    CMKVFile();
    ~CMKVFile() override;
    CMKVFile(const CMKVFile&) = delete;
    CMKVFile& operator=(const CMKVFile&) = delete;

    // 0 when the walk ends where the file ends; 6 no file object (or a
    // second run); 11 the own handle does not open; 13 out of memory (also
    // when an index entry cannot be added); 8 no EBML header or Segment in
    // the file; 9 a structure that cannot be walked, or a walk that does
    // not end at the end of the file. Entries indexed before stay.
    int ParseFile(const FilePtr& file, IIndexCallBack* callback) override;
    // Indexing needs the whole structure: nothing is done for a range.
    int ParseRange(const FilePtr&, IIndexCallBack*, int64_t, int64_t) override { return 0; }
    int getProgress(int* progress) override;
    // 0; 6 missing arguments; the index list's codes for a number not
    // indexed; 13 when the frame cannot be read (a short read included).
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    void stop() override { m_stop.store(true); }
    // The stored record only: its frame pointers are null.
    int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                          SP_FRAME_INFO_EX* ex) override;
    int countByType(int32_t mask, int32_t* count) override;
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) override;
    int setKey(int, const uint8_t*, int) override { return 0; }

private:
    struct TrackCodec {
        std::vector<uint8_t> codecPrivate;
        std::vector<uint8_t> parameterSets; // H.264: first SPS and PPS with start codes
    };
    struct FrameSource {
        uint8_t trackNumber;
        uint32_t rawSize;
    };

    // The steps that walk an element answer the bytes to advance past it,
    // or a negated status.
    int64_t FindEbmlHeader();
    int64_t ParseEbmlHeader(int64_t pos);
    int64_t ParseSegment(int64_t pos);
    int64_t ParseSegmentChildren(int64_t start, int64_t size);
    int64_t ParseSeekHead(int64_t p);
    // 0 when the bytes at p are no Tracks element.
    int64_t ParseTracks(int64_t p);
    int64_t ParseCluster(int64_t p);
    // Reads the element at p whole, within the file and the cap, into buf
    // (fewer bytes when the file ends inside it); its total length, or a
    // negated status (also for an unknown size).
    int64_t ReadElement(int64_t p, std::vector<uint8_t>& buf, MkvElementHeader* header);
    // The same, then the element's data within the bytes read (length 0
    // when none); the buffer is the analyzer's element buffer.
    int64_t ReadElementData(int64_t p, MkvElementHeader* header, const uint8_t** data, int64_t* length);
    // Under the lock: the frame from its block bytes (`key` as indexed).
    int AssembleFrame(const Track_INFO& track, const uint8_t* raw, int64_t size, bool key, SP_FRAME_INFO& f,
                      std::vector<uint8_t>& out);
    bool keyMark(const Track_INFO& track, const Rawdata& block, const uint8_t* raw) const;
    void GetMKVFileInfo(SP_FILE_INFO* info) const;
    void setProgress(int p) { m_progress.store(p); }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_progress{0};
    bool m_started = false;
    int64_t m_fileSize = 0;
    CPosFileReader* m_reader = nullptr;
    IIndexCallBack* m_callback = nullptr;
    int64_t m_segmentData = 0;
    bool m_tracksParsed = false;
    bool m_seekHeadSeen = false;
    CMKVSeekList m_seekList;
    CMKVEbmlHeader m_ebmlHeader;
    CMKVClusterParser m_cluster;
    CIndexList m_index;
    std::vector<uint8_t> m_elementBuf;

    uint32_t m_videoCount = 0;
    uint32_t m_audioCount = 0;
    uint32_t m_keyCount = 0;
    uint32_t m_maxFrameSize = 0;
    uint32_t m_frameRate = 0;

    // Guards everything below.
    CSPMutex m_lock;
    FilePtr m_ownFile;
    CMKVTrackObject m_tracks;
    std::map<uint8_t, TrackCodec> m_codecs;
    std::vector<FrameSource> m_sources; // by index number
    std::vector<uint8_t> m_indexFrame;
    std::vector<uint8_t> m_readRaw;
    std::vector<uint8_t> m_readFrame;
};

} // namespace StreamParser
} // namespace Zolva
