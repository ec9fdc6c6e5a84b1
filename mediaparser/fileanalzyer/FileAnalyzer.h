// CFileAnalyzer: the engine behind the file parser component. Opens the
// file, decides its stream type (given, or detected from its first
// megabytes), makes the type's file analyzer, indexes the file on a thread
// of its own and reports every frame, then the file information, to the
// callbacks of the front end that started it; reads frames back while and
// after the index is built.
//
// Owns the file object, the analyzer and the thread. start and stop come
// from one controlling thread; getProgress, readFrame and getError may come
// from any thread meanwhile. The callbacks run on the indexing thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/SPError.h"
#include "mediaparser/streamanalzyer/SPThread.h"

namespace Zolva {
namespace StreamParser {

// Internal codes of the engine besides those of SPResult.
enum : int {
    kSPNoFileAnalyzer = 1,
    kSPCannotParse = 3,
    kSPThreadFailed = 4,
};

class CFileAnalyzer : public IIndexCallBack, public CSPThread, public IGetError {
public:
    // Per indexed frame, and once more at the end with no frame, no entry
    // and progress 100.
    typedef int (*IndexCallback)(CFileAnalyzer* analyzer, SP_FRAME_INFO* frame, FrameIndexEntry* entry,
                                 int progress, void* user);
    typedef int (*FileInfoCallback)(CFileAnalyzer* analyzer, SP_FILE_INFO* info, void* user);

    // Detection reads the file in pieces of this size.
    static constexpr int kProbePiece = 1 << 20;

    CFileAnalyzer() = default;
    ~CFileAnalyzer() override;

    // 0 once the thread runs; 11 the file does not open, 3 no analyzer for
    // its type, 4 the thread did not start or a run is still going on
    // (that run is left alone). A finished run is ended first.
    int start(int32_t streamType, const char* path, IndexCallback indexCallback,
              FileInfoCallback fileInfoCallback, void* user);
    // Stops the run, waits for its thread, drops the analyzer. Called on
    // the indexing thread itself (from a callback), it only asks the run to
    // end; the next stop or start finishes the job.
    int stop();
    // 100 when there is no run or its type cannot be parsed.
    int getProgress(int* progress);
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex);
    // readFrame, then `keep`(frame, user) while the frame's pointers still
    // lead into the analyzer's read: no other caller's read, nor a stop,
    // replaces those bytes before it returns. keep's code once the read
    // succeeded.
    typedef int (*FrameKeeper)(SP_FRAME_INFO* frame, void* user);
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex, FrameKeeper keep, void* user);
    // Kept for the analyzer of the next start.
    int setKey(int32_t kind, const uint8_t* key, int length);
    int32_t getError() override { return m_lastCode.load(); }
    // A run has started and its thread is still indexing.
    bool isIndexing() const { return m_indexing.load(); }

    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    int onFileInfo(SP_FILE_INFO* info) override;

protected:
    void threadBody() override;

private:
    bool prepareAnalyzer();
    int finish(int code)
    {
        m_lastCode.store(code);
        return code;
    }

    SPDataBuffer m_key;
    int32_t m_keyKind = -1;
    void* m_user = nullptr;
    IndexCallback m_indexCallback = nullptr;
    FileInfoCallback m_fileInfoCallback = nullptr;
    FilePtr m_file;
    std::atomic<int32_t> m_lastCode{0};
    // Guards the analyzer pointer against the callers' reads.
    CSPMutex m_lock;
    IFileAnalzyer* m_fileAnalyzer = nullptr;
    CLogicData m_probe;
    int32_t m_streamType = 0;
    std::atomic<bool> m_indexing{false};
};

} // namespace StreamParser
} // namespace Zolva
