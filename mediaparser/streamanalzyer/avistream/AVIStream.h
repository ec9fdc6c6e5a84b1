// CAVIStream: reads an AVI (RIFF) byte stream. It first looks for the
// header list to learn the video codec, frame rate, picture size and audio
// format, then walks the data chunks and delivers one frame record per
// video or audio chunk, with timestamps from the frame rate and the audio
// frame durations and an ADTS header in front of AAC frames. The legacy
// index ends the walk unless the stream list announced an OpenDML index.
// A stream that starts inside the movie data is read without a header: the
// video codec is then told from the first video chunk.
//
// Frames point into the logic data; the bodies of AAC frames with their
// ADTS header into copies the reader owns until its next ParseData. Owns
// its video parser and the audio codec data.
#pragma once

#include <memory>
#include <vector>

#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CAVIStream : public CStreamParseBase, public CFrameHelper {
public:
    CAVIStream();
    ~CAVIStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 14; }
    // End of input: the last chunk, which waits for the id behind it, is
    // delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

    // Video encode type of a BITMAPINFOHEADER compression code (first
    // character in the low byte), letters compared in upper case; 0 for an
    // unknown code.
    static int32_t GetVideoEncodeType(uint32_t compression);

protected:
    // A data chunk id ("NNdb", "NNdc", "NNwb"); remembers its kind. The
    // legacy index id stops the reader unless an OpenDML index was seen.
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // valid 2 when no known chunk id follows the chunk (a padding byte
    // may lie between).
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;

private:
    struct VideoFormat {
        int32_t width = 0;
        int32_t height = 0;
        uint32_t compression = 0;
    };
    struct AudioFormat {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t bitsPerSample = 0;
    };

    // Finds the header list (parsed) or a first data chunk; walkFrom is
    // where the chunk walk begins, keepFrom what to keep while waiting.
    bool searchHeader(CLogicData* data, int& walkFrom, int& keepFrom);
    void parseHeaderList(const uint8_t* list, int64_t length);
    void parseStreamList(const uint8_t* area, int64_t at, int64_t listEnd, int64_t areaEnd);
    bool isSkippedChunk(uint32_t id) const;
    // The base's search for the next chunk id, resumed where the last call
    // left it for a chunk kept at the window start.
    bool findChunkEnd(CLogicData* data, int pos, SP_FRAME_INFO* info);
    void buildVideo(uint8_t* body, int size, SP_FRAME_INFO* info);
    void buildAudio(uint8_t* chunk, int size, SP_FRAME_INFO* info);
    void chooseParser(const uint8_t* body, int size);

    int32_t m_videoEncodeType = 0;
    int32_t m_audioEncodeType = 0;
    int32_t m_chunkKind = 0;
    int32_t m_chunkSubType = -1;
    int32_t m_frameRate = 0;
    bool m_headerParsed = false;
    bool m_headerSearchDone = false;
    bool m_indexReached = false;
    bool m_odmlIndex = false;
    double m_videoClock = 0;
    double m_audioClock = 0;
    VideoFormat m_video;
    AudioFormat m_audio;
    std::vector<uint8_t> m_codecData;
    std::unique_ptr<CESParser> m_parser;
    OwnedBufferList m_copies;
    // Bytes of a skipped chunk that lie beyond the window so far.
    int64_t m_skip = 0;
    // Bytes of the chunk BuildFrame last described, header included.
    int64_t m_chunkLength = 0;
    // Bytes behind the chunk at the window start already searched for the
    // next chunk id.
    int64_t m_searched = 0;
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
