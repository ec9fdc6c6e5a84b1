// CMP4File: file analyzer of ISO base media files (MP4, MOV, 3GP). Finds
// the movie box by jumping from box to box, reads its track tables, reports
// the file information, then hands out every frame in decode-time order
// with its bytes read straight from the file: H.264 and H.265 samples with
// start codes (and the track's parameter sets in front of key frames that
// lack them), MPEG-4 key frames behind their decoder configuration, AAC
// frames behind an ADTS header.
//
// ParseFile runs on the indexing thread; readFrame, the index queries,
// getProgress and stop may come from other threads meanwhile: frames become
// readable once the index pass has published them, and the analyzer's own
// file handle, its frame buffers and the elementary-stream parser are used
// under the analyzer's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/fileanalzyer/mp4/MoovBox.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CESParser;
class CPosFileReader;

class CMP4File : public IFileAnalzyer {
public:
    CMP4File();
    ~CMP4File() override;
    CMP4File(const CMP4File&) = delete;
    CMP4File& operator=(const CMP4File&) = delete;

    // 0; 11 the file does not open; 9 no usable movie box; 13 out of memory
    // or a frame of the index pass could not be read (the frames before it
    // stay indexed); 6 for a second run on the same analyzer.
    int ParseFile(const FilePtr& file, IIndexCallBack* callback) override;
    // The movie box covers the whole file: nothing to do.
    int ParseRange(const FilePtr&, IIndexCallBack*, int64_t, int64_t) override { return 0; }
    int getProgress(int* progress) override;
    // 0; -1 for a number not indexed (yet); 8 when the file no longer holds
    // the frame; 13 for a frame above the size cap.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    void stop() override { m_stop.store(true); }
    // 14 when the frame cannot be read.
    int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                          SP_FRAME_INFO_EX* ex) override;
    int countByType(int32_t mask, int32_t* count) override;
    // The copied records carry the frame lengths the index reported.
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) override;
    int setKey(int, const uint8_t*, int) override { return 0; }

private:
    int FindMoov();
    int ParseMoov();
    int CallBackFrameList();
    // Reads (or, without readData, only measures) the frame: the codec
    // prefix and the sample, converted to start codes; the bytes go into a
    // new block of `copies`. `described` tells whether the elementary-
    // stream parser filled in the record; `prefix` gets the prefix length.
    int ReadFrameData(FILE_INDEX_INFO& frame, bool readData, OwnedBufferList& copies, bool* described,
                      int32_t* prefix);
    // Under the lock: the codec bytes a frame gets in front; `sample` is
    // the frame's first bytes as stored, or null to peek them from the file.
    int GetCodecPrefix(const SP_FRAME_INFO& frame, int64_t offset, const uint8_t* sample, int sampleLength,
                       const uint8_t** prefix, int* prefixLength);
    CESParser* PrepareESParser(int32_t encodeType);
    void setProgress(int p) { m_progress.store(p); }

    std::atomic<bool> m_readData{true};
    std::atomic<bool> m_stop{false};
    bool m_started = false;
    int64_t m_fileSize = 0;
    std::unique_ptr<CPosFileReader> m_reader;
    IIndexCallBack* m_callback = nullptr;
    CMoovBox m_moov;
    int64_t m_frameCount = 0;
    std::atomic<int> m_progress{0};

    // Guards the own file object, the buffers and the parser.
    CSPMutex m_lock;
    FilePtr m_ownFile;
    uint8_t m_adts[7] = {};
    std::vector<uint8_t> m_sample;
    OwnedBufferList m_indexCopies;
    OwnedBufferList m_readCopies;
    std::unique_ptr<CESParser> m_esParser;
    int32_t m_esParserType = 0;
};

} // namespace StreamParser
} // namespace Zolva
