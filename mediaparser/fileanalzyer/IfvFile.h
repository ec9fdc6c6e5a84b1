// CIfvFile: file analyzer of IFV recordings, an ASF-like object layout:
// four header objects (file, video, audio and a fourth), then index objects
// that list every video frame's place, size, time and picture kind. The
// index comes from those objects alone; the media data is read only to
// load a frame's bytes.
//
// ParseFile runs on the indexing thread; readFrame, the index queries and
// getProgress may come from other threads meanwhile: the index list has
// its own lock, the analyzer's own file handle and read copies are guarded
// by the analyzer's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CESParser;
class CPosFileReader;

class CIfvFile : public IFileAnalzyer {
public:
    static constexpr int kFileObjectSize = 68;
    static constexpr int kVideoObjectSize = 56;
    static constexpr int kAudioObjectSize = 48;
    static constexpr int kFourthObjectSize = 28;
    static constexpr int kIndexHeaderSize = 48;
    static constexpr int kIndexEntrySize = 28;

    CIfvFile();
    ~CIfvFile() override;
    CIfvFile(const CIfvFile&) = delete;
    CIfvFile& operator=(const CIfvFile&) = delete;

    // 13 without a callback, 11 when the file does not open, 9 for a header
    // or index object that is not one (the file information is reported
    // only once the header objects were read), 10 for an index object that
    // cannot be read.
    int ParseFile(const FilePtr& file, IIndexCallBack* callback) override;
    // The index objects cover the whole file: nothing to do.
    int ParseRange(const FilePtr&, IIndexCallBack*, int64_t, int64_t) override { return 0; }
    int getProgress(int* progress) override;
    // Loads the frame's bytes; 8 when the file no longer holds them all.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    void stop() override { m_stop.store(true); }
    // The indexed entry and record, without the frame's bytes.
    int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                          SP_FRAME_INFO_EX* ex) override;
    int countByType(int32_t mask, int32_t* count) override;
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) override;
    int setKey(int, const uint8_t*, int) override { return 0; }

private:
    int readHeaders();
    int walkIndexObjects();
    // One 28-byte entry; 0 or the code that leaves it out of the index.
    int indexEntry(const uint8_t* entry);
    // Reads `length` bytes at `offset` through the own handle into a block
    // of `copies`; null when the file does not hold them all.
    uint8_t* loadFrame(int64_t offset, int32_t length, OwnedBufferList& copies);
    void updateProgress();

    IIndexCallBack* m_callback = nullptr;
    std::unique_ptr<CPosFileReader> m_reader;
    int64_t m_fileSize = 0;
    int64_t m_position = 0;
    int64_t m_endPosition = 0;
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_stop{false};

    uint8_t m_fileObject[kFileObjectSize] = {};
    uint8_t m_videoObject[kVideoObjectSize] = {};
    uint8_t m_audioObject[kAudioObjectSize] = {};
    uint8_t m_fourthObject[kFourthObjectSize] = {};
    int32_t m_videoEncodeType = 0;
    int32_t m_audioEncodeType = 0;
    uint32_t m_timeDivisor = 0;
    std::unique_ptr<CESParser> m_esParser;

    int32_t m_entries = 0;
    int32_t m_lastRate = 0;
    uint32_t m_maxFrame = 0;
    uint32_t m_keyFrames = 0;
    bool m_loadFrames = true;
    SP_FILE_INFO m_info{};

    // Guards the own handle and the copies readFrame hands out.
    CSPMutex m_lock;
    FilePtr m_ownFile;
    OwnedBufferList m_indexCopies;
    OwnedBufferList m_readCopies;
    CIndexList m_index;
};

} // namespace StreamParser
} // namespace Zolva
