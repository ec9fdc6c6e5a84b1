// CASFFile: file analyzer of ASF files. The header and data packet reader
// hands it every payload; an audio payload becomes one audio frame, the
// payloads of one video media object one video frame. Frame bytes are read
// back from the file payload by payload and repaired where the codec needs
// it: MPEG-4 configuration and H.264 parameter sets in front of key frames,
// an ADTS header in front of AAC frames. The device family's vendor video
// inside ASF ("HKH4", "N264") goes through the HIKPS or HIKPRIV reader or the
// Liyuan unit gatherer.
//
// ParseFile runs on the indexing thread; readFrame, the index queries and
// getProgress may come from other threads meanwhile. The analyzer's
// re-entrant mutex guards its own file handle, the payload map, the vendor
// readers and the copies it hands out; the index list has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/SPMutex.h"
#include "mediaparser/fileanalzyer/asf/AsfHeader.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CESParser;
class CHikPsStream;
class CHikPrivateStream;

// Codec repairs of video frames read from an ASF file.
class CASFVideoFrameFixer {
public:
    explicit CASFVideoFrameFixer(const CASFHeader& header) : m_header(header) {}
    // Replaces `bytes` by the repaired frame.
    void FixFrame(std::vector<uint8_t>& bytes, const SP_FRAME_INFO& frame);

private:
    const CASFHeader& m_header;
    std::vector<uint8_t> m_parameterSets;
};

class CASFFile : public IFileAnalzyer, public IASFDataObjectListener, public IIndexCallBack {
public:
    CASFFile();
    ~CASFFile() override;
    CASFFile(const CASFFile&) = delete;
    CASFFile& operator=(const CASFFile&) = delete;

    // 6 without a file or callback, 11 when the own handle does not open,
    // 13 without memory, 9 when no Data Object follows the header.
    int ParseFile(const FilePtr& file, IIndexCallBack* callback) override;
    int ParseRange(const FilePtr&, IIndexCallBack*, int64_t, int64_t) override { return 0; }
    int getProgress(int* progress) override;
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    void stop() override { m_dataObject.stop(); }
    int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                          SP_FRAME_INFO_EX* ex) override;
    int countByType(int32_t mask, int32_t* count) override;
    int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                         int32_t* count) override;
    int setKey(int, const uint8_t*, int) override { return 0; }

    int OnPayload(const ASF_PAYLOAD_INFO& payload) override;

    // The frames the HIKPS reader finds in a stored frame come back here.
    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    int onFileInfo(SP_FILE_INFO*) override { return 0; }

private:
    int audioFrame(const ASF_PAYLOAD_INFO& payload);
    int AssembleVideoFrame();
    void UpdateFrameRate(const ASF_PAYLOAD_INFO& next);
    // Reads the frame's payloads, repairs them and points the record at a
    // copy in `copies`. 13 without memory, 8 when the file is short.
    int ReadVideoFrameData(int32_t frameNumber, SP_FRAME_INFO& frame, OwnedBufferList& copies);
    // The same for an audio payload (behind an ADTS header for AAC); 13 also
    // when the frame would be longer than the frame cap.
    int ReadAudioFrame(int64_t offset, int32_t payloadLength, SP_FRAME_INFO& frame, OwnedBufferList& copies);
    // The Liyuan units of an N264 frame behind its own bytes.
    void unpackN264(SP_FRAME_INFO& frame);
    int addAndReport(FrameIndexEntry& entry, SP_FRAME_INFO& frame, bool report);
    void fillFileInfo(SP_FILE_INFO& info) const;

    IIndexCallBack* m_callback = nullptr;
    std::unique_ptr<class CPosFileReader> m_reader;
    int64_t m_fileSize = 1;
    std::atomic<int> m_progress{0};

    CASFHeader m_header;
    CASFDataObject m_dataObject;
    CASFVideoFrameFixer m_fixer;

    CSPMutex m_lock;
    FilePtr m_ownFile;
    std::map<int32_t, std::vector<ASF_PAYLOAD_INFO>> m_payloads;

    int32_t m_frameNumber = 1;
    int32_t m_videoCounter = 1;
    int32_t m_audioCounter = 1;
    uint32_t m_keyFrames = 0;
    uint32_t m_maxFrame = 0;
    int32_t m_rate = -1;
    int64_t m_framePresentation = -1;
    uint8_t m_lastMediaObject = 0;
    bool m_videoSeen = false;
    bool m_readData = true;
    int32_t m_vendorKind = 0;

    std::unique_ptr<CESParser> m_esParser;
    std::unique_ptr<CHikPsStream> m_hikPs;
    std::unique_ptr<CHikPrivateStream> m_hikPrivate;
    OwnedBufferList m_indexCopies;
    OwnedBufferList m_readCopies;
    SPGrowBuffer m_n264;
    SP_FRAME_INFO m_held{};
    bool m_heldSet = false;

    CIndexList m_index;
};

} // namespace StreamParser
} // namespace Zolva
