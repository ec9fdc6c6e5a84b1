// Test harness of the file analyzers: a recording index callback, reading
// frames back by number, ffmpeg-made inputs, and a run over damaged copies
// of a file (cut short, bits flipped, a range zeroed) that must end without
// a crash, a hang or a wild allocation (the sanitizer build watches).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace FileTest {

using Bytes = std::vector<uint8_t>;

struct IndexedFrame {
    Zolva::StreamParser::FrameIndexEntry entry{};
    Zolva::StreamParser::SP_FRAME_INFO info{};
    Bytes bytes; // frameptr .. framedatalen, when the analyzer loaded them
    Bytes body;  // bodyptr .. framebodylen
};

// Keeps every entry and the file information; `answer` gives the reply to
// entry k (0 by default).
class IndexRecorder : public Zolva::StreamParser::IIndexCallBack {
public:
    int onIndex(Zolva::StreamParser::FrameIndexEntry* entry, Zolva::StreamParser::SP_FRAME_INFO* frame,
                Zolva::StreamParser::SP_FRAME_INFO_EX* ex) override;
    int onFileInfo(Zolva::StreamParser::SP_FILE_INFO* info) override;

    std::function<int(size_t)> answer;
    std::vector<IndexedFrame> frames;
    int infoCalls = 0;
    size_t framesBeforeInfo = 0;
    Zolva::StreamParser::SP_FILE_INFO info{};
};

// ParseFile of the analyzer over a new file object for `path`.
int indexFile(Zolva::StreamParser::IFileAnalzyer& analyzer, const std::string& path, IndexRecorder& recorder);

// readFrame of frame `number`: its code; `out` gets the refilled entry and
// record and copies of the frame and body bytes.
int readBack(Zolva::StreamParser::IFileAnalzyer& analyzer, int32_t number, IndexedFrame& out);

// Runs ffmpeg with `arguments` (inputs, codecs, format) writing `path`;
// true when it made a non-empty file.
bool ffmpeg(const std::string& arguments, const std::string& path);

// MD5 of the decoded video of `input` as ffmpeg's md5 muxer prints it,
// every frame kept; `options` go in front of the input.
std::string decodedVideoMd5(const std::string& input, const std::string& options = "");

// Damaged variants of `file`, each written to a scratch file in `dir`, are
// indexed by a fresh analyzer from `make` and every indexed frame is read
// back. Only the run's ending matters.
void survivesDamage(const std::function<Zolva::StreamParser::IFileAnalzyer*()>& make, const Bytes& file,
                    const std::string& dir);

// `file`, written to `dir` and indexed by the file factory's analyzer for
// `type`, must give the stream-mode parse `parsed` of the same bytes (the
// frames the index takes: valid 0, 4 or 8), every frame read back holding
// the frame and body bytes the parse delivered.
void expectIndexedLikeParse(int32_t type, const Bytes& file, const std::vector<ReaderTest::Frame>& parsed,
                            const std::string& dir);

// Writes bytes to a file; true when all were written.
bool writeBytes(const std::string& path, const Bytes& bytes);

// Big-endian and little-endian writers for hand-built fixtures; bytes
// beyond the eighth are zero.
void putBE(Bytes& to, uint64_t value, int bytes);
void putLE(Bytes& to, uint64_t value, int bytes);

// H.264 units each behind a start code 00 00 00 01, or behind its 4-byte
// big-endian length (appended to `to`).
Bytes startCodes(const std::vector<Bytes>& units);
void putLengthPrefixed(Bytes& to, const std::vector<Bytes>& units);

} // namespace FileTest
