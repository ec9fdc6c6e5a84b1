// vl_framelist: prints every frame a stream reader hands out for a file, so
// that two builds (or two piece sizes) can be compared line by line.
//
//   vl_framelist FILE STREAMTYPE PIECE [RESET_AFTER]
//
// STREAMTYPE is the reader's stream-type number (7 program stream, 26 raw
// SVAC, ...), or "zvps" for the pack-by-pack ZVPS reader of the file
// analyzer. The file is fed in pieces of PIECE bytes (0: whole), the way
// the analyzer feeds its readers, then flushed. With RESET_AFTER, the reader's
// window is cleared after that many bytes (the analyzer's reset) and the
// whole file is fed again from its start.
//
// One line per frame: its number, the offset of its bytes among the frames
// of its kind (their lengths summed, from the start or the reset), length,
// frame type, sub type, encode type, timestamp, sequence number, validity
// word, width, height and rate, calendar time, and the first 16 hex digits
// of the MD5 of its bytes.
#include <openssl/evp.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"

using namespace Zolva::StreamParser;

namespace {

class Printer : public IFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int mdLength = 0;
        const int length = info->frameptr && info->framedatalen > 0 ? info->framedatalen : 0;
        EVP_Digest(info->frameptr, size_t(length), md, &mdLength, EVP_md5(), nullptr);
        int64_t& offset = m_offsets[info->frametype];
        std::printf("%5d off=%-10" PRId64 " len=%-8d type=%d sub=%-2d enc=%-3d ts=%-10d seq=%-6d valid=%-2d "
                    "size=%dx%d rate=%-3d cal=%04d-%02d-%02dT%02d:%02d:%02d.%03d md5=",
                    m_count, offset, info->framedatalen, info->frametype, info->framesubtype, info->encodetype,
                    info->timestamp, info->frameseq, info->valid, info->width, info->height, info->rate, info->year,
                    info->month, info->day, info->hour, info->minute, info->second, info->millisecond);
        for (unsigned int k = 0; k < 8 && k < mdLength; ++k)
            std::printf("%02x", md[k]);
        std::printf("\n");
        offset += info->framedatalen;
        ++m_count;
        return 0;
    }

    // Offsets count again from the data fed after the mark.
    void mark(const char* what)
    {
        std::printf("----- %s\n", what);
        m_offsets.clear();
    }

private:
    int m_count = 0;
    std::map<int32_t, int64_t> m_offsets;
};

void feed(IStreamAnalzyer& reader, CLogicData& window, Printer& sink, const std::vector<uint8_t>& data, size_t begin,
          size_t end, size_t piece)
{
    for (size_t off = begin; off < end; off += piece) {
        const size_t n = std::min(piece, end - off);
        if (window.setInput(data.data() + off, int(n)) == 0)
            reader.ParseData(&window, &sink);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE STREAMTYPE PIECE [RESET_AFTER]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool zvps = std::strcmp(argv[2], "zvps") == 0;
    const int32_t type = int32_t(std::strtol(argv[2], nullptr, 0));
    size_t piece = size_t(std::strtoull(argv[3], nullptr, 0));
    if (piece == 0)
        piece = std::max<size_t>(data.size(), 1);
    std::unique_ptr<IStreamAnalzyer> reader(zvps ? new CZVPSStream : CStreamAnalyzer::createStreamAnalyzer(type));
    if (!reader) {
        std::fprintf(stderr, "no reader for stream type %d\n", type);
        return 1;
    }
    CLogicData window;
    window.init();
    Printer sink;
    if (argc > 4) {
        const size_t resetAfter = std::min(size_t(std::strtoull(argv[4], nullptr, 0)), data.size());
        feed(*reader, window, sink, data, 0, resetAfter, piece);
        window.clear();
        sink.mark("reset");
    }
    feed(*reader, window, sink, data, 0, data.size(), piece);
    reader->FlushData(&window, &sink);
    return 0;
}
