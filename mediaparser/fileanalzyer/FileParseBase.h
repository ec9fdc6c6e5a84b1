// CFileParseBase: common base of the file analyzers that index a file
// through a stream reader. Reads the file in 1 MiB blocks into a logical
// data window, lets the reader cut it into frames, turns every frame into an
// index entry with absolute file offsets, keeps the file statistics, and
// reads any indexed frame back on demand through a second file object on
// the same path.
//
// A subclass hands its constructor the type's reader (owned from then on)
// and may replace readFrame, OnFrame or setKey. ParseFile runs once, on the
// indexing thread; readFrame, getProgress and the index queries may run on
// caller threads meanwhile: progress and statistics are atomic, readFrame
// has its own lock and never touches the file object the read loop uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CFileParseBase : public IFileAnalzyer, public IFrameCallBack {
public:
    static constexpr int kBlockSize = 1 << 20;

    // Takes ownership of the reader; a null reader reads the file and
    // indexes nothing.
    explicit CFileParseBase(IStreamAnalzyer* reader);
    ~CFileParseBase() override;
    CFileParseBase(const CFileParseBase&) = delete;
    CFileParseBase& operator=(const CFileParseBase&) = delete;

    int ParseFile(const FilePtr& file, IIndexCallBack* callback) override;
    int ParseRange(const FilePtr& file, IIndexCallBack* callback, int64_t start, int64_t length) override;
    int getProgress(int* progress) override;
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    void stop() override { m_stop.store(true); }
    int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                          SP_FRAME_INFO_EX* ex) override;
    int countByType(int32_t mask, int32_t* count) override;
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) override;
    // Nothing to pass on here; readers with keys override it.
    int setKey(int kind, const uint8_t* key, int length) override { return 0; }

    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // The statistics so far (the duration in whole seconds).
    SP_FILE_INFO fileInfo() const;

protected:
    IStreamAnalzyer* streamReader() const { return m_reader; }
    CIndexList& indexList() { return m_index; }
    // Counts one delivered frame into the statistics.
    void countFrame(const SP_FRAME_INFO& frame);
    // Where the frame the reader delivers now lies in the file (the marks of
    // the logic data plus the range start).
    void deliveredOffsets(int64_t* bodyOffset, int64_t* frameOffset) const;
    int64_t rangeStart() const { return m_streamStart; }
    // Adds an entry with the record (its pointers are not kept) and reports
    // it to the index sink; sets entry->indexNumber. 0 or the list's code.
    int addEntry(FrameIndexEntry* entry, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex);
    // What OnFrame does: the delivered frame counted and added at its
    // positions; `entry` gets what was added.
    int indexFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex, FrameIndexEntry* entry);

    // The step every read begins with: the entry's record from the index and
    // its frame-length bytes at the frame offset in an owned copy (frameptr).
    // bodyptr is set when the body lies inside those bytes, else null. 0,
    // the index list's code, 6 for a frame length of 0 or less, 13, or
    // kSPReadFailed when the file no longer holds the whole frame. A
    // positive `length` reads that many bytes instead of the frame length.
    int loadFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex, int32_t length = 0);
    // The lock readFrame holds (re-entrant): an override holds it around
    // the base step and whatever it shares with OnFrame.
    CSPMutex& frameLock() { return m_readLock; }
    // Owned blocks that live as long as the bytes the last read handed out.
    uint8_t* keepCopy(const uint8_t* data, int length) { return m_copies.pushCopy(data, length); }
    uint8_t* keepBlock(int length) { return m_copies.pushBlock(length); }
    void dropCopies() { m_copies.clear(); }
    // Up to `length` bytes at `offset` through the handle readFrame uses
    // (never the one the indexing pass reads); the bytes read.
    int64_t readFileAt(int64_t offset, uint8_t* buffer, int64_t length);

    // For subclasses.
    SPGrowBuffer m_buffer;

private:
    int parse(const FilePtr& file, IIndexCallBack* callback, int64_t start, int64_t length, bool range);

    CLogicData m_logicData;
    IStreamAnalzyer* m_reader;
    IIndexCallBack* m_callback = nullptr;
    std::atomic<int> m_progress{0};
    int64_t m_streamStart = 0;
    int64_t m_rangeLength = 0;
    int32_t m_lastRate = 0;
    std::atomic<bool> m_stop{false};

    // Guards the random-access file and the copies readFrame hands out.
    CSPMutex m_readLock;
    FilePtr m_randomFile;
    OwnedBufferList m_copies;

    CIndexList m_index;

    std::atomic<uint32_t> m_fileLength{0};
    std::atomic<uint32_t> m_durationMs{0};
    std::atomic<uint32_t> m_frameCount{0};
    std::atomic<uint32_t> m_videoCount{0};
    std::atomic<uint32_t> m_audioCount{0};
    std::atomic<uint32_t> m_keyFrameCount{0};
    std::atomic<uint32_t> m_maxFrameSize{0};
};

} // namespace StreamParser
} // namespace Zolva
