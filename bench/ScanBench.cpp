// The cost of a frame that does not end yet, on the readers that cut
// elementary streams by their start codes, through the "StreamParser"
// component as a client feeds it (inputData, then getFrame until none):
//   MPEG2  a raw MPEG-2 video stream: headers, a picture and its slices,
//          with no picture, sequence or GOP start code behind them;
//   H265   a raw H.265 stream: parameter sets, a first slice segment and
//          further segments of the same picture;
//   PS     a program stream of 2048-byte packs whose video payloads carry
//          an MPEG-2 sequence header and user data but no picture, so the
//          frame cutter waits for one.
// Each is fed whole, in 1,400-byte pieces (a network packet) and in 1-byte
// pieces, and a 16 MiB frame whole and in 1,400-byte pieces. The same bytes
// should cost about the same however they arrive: bench/scan.sh prints each
// time against the whole feed. Process CPU time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"

namespace {

using namespace Zolva;
using Bytes = std::vector<uint8_t>;

void add(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

// Bytes that never hold a zero, so never a start code.
void filler(Bytes& out, size_t n, uint32_t& seed)
{
    for (size_t k = 0; k < n; ++k) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(uint8_t(1 + (seed >> 16) % 255));
    }
}

Bytes mpeg2(size_t size)
{
    uint32_t seed = 1;
    Bytes b;
    add(b, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0xFF, 0xFF, 0xE0, 0x18}); // 720x576, 25/s
    add(b, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});                         // GOP
    add(b, {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8});                         // I picture
    add(b, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80});                   // coding extension
    for (uint8_t slice = 1; b.size() < size; slice = uint8_t(slice % 0xAF + 1)) {
        add(b, {0, 0, 1, slice});
        filler(b, 1396, seed);
    }
    b.resize(size);
    return b;
}

Bytes h265(size_t size)
{
    uint32_t seed = 2;
    Bytes b;
    add(b, {0, 0, 0, 1, 0x40, 0x01});
    filler(b, 20, seed);
    add(b, {0, 0, 0, 1, 0x42, 0x01});
    filler(b, 40, seed);
    add(b, {0, 0, 0, 1, 0x44, 0x01});
    filler(b, 6, seed);
    // The picture's first slice segment, then segments that continue it
    // (first_slice_segment_in_pic_flag 0).
    add(b, {0, 0, 1, 0x26, 0x01, 0xAF});
    filler(b, 1394, seed);
    while (b.size() < size) {
        add(b, {0, 0, 1, 0x26, 0x01, 0x2F});
        filler(b, 1394, seed);
    }
    b.resize(size);
    return b;
}

Bytes programStream(size_t size)
{
    constexpr size_t kPack = 2048;
    constexpr size_t kPayload = kPack - 14 - 9;
    uint32_t seed = 3;
    Bytes video;
    add(video, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0xFF, 0xFF, 0xE0, 0x18});
    add(video, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    while (video.size() < size) {
        add(video, {0, 0, 1, 0xB2});
        filler(video, 4092, seed);
    }
    video.resize(size);
    Bytes b;
    for (size_t at = 0; at < video.size(); at += kPayload) {
        const size_t n = std::min(kPayload, video.size() - at);
        add(b, {0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8});
        const size_t length = 3 + n;
        add(b, {0, 0, 1, 0xE0, uint8_t(length >> 8), uint8_t(length), 0x80, 0x00, 0x00});
        b.insert(b.end(), video.begin() + long(at), video.begin() + long(at + n));
    }
    return b;
}

struct Kind {
    const char* name;
    const char* type;
    Bytes (*make)(size_t);
};

const Kind kKinds[] = {
    {"MPEG2", "MPEG2", mpeg2},
    {"H265", "H265", h265},
    {"PS", "PS", programStream},
};

const Bytes& input(const Kind& kind, size_t size)
{
    static std::map<std::pair<std::string, size_t>, Bytes> made;
    Bytes& b = made[{kind.name, size}];
    if (b.empty())
        b = kind.make(size);
    return b;
}

void Scan(benchmark::State& state, const Kind* kind, size_t size, size_t piece)
{
    Bytes data = input(*kind, size);
    if (piece == 0)
        piece = data.size();
    size_t frames = 0;
    for (auto _ : state) {
        Component::TComPtr<StreamParser::IStreamParser> parser =
            Component::createComponentObject<StreamParser::IStreamParser>(std::string(kind->type),
                                                                         Component::localClassId,
                                                                         Component::emptyServerInfo);
        if (!parser) {
            state.SkipWithError("no parser");
            return;
        }
        StreamParser::FrameInfoMap map;
        Memory::TSharedPtr<StreamParser::IStreamParserData> frame;
        for (size_t at = 0; at < data.size(); at += piece) {
            parser->inputData(data.data() + at, int32_t(std::min(piece, data.size() - at)));
            while (parser->getFrame(map, frame))
                ++frames;
        }
    }
    // The frame never ends: nothing may come out.
    if (frames != 0)
        state.SkipWithError("a frame came out");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

int main(int argc, char** argv)
{
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    struct Feed {
        size_t size;
        size_t piece; // 0: whole
    };
    // 1-byte pieces of 64 KiB too: a reader that rescans the pending frame
    // with every piece needs hours for 2 MiB that way. 16 MiB whole and in
    // 1,400-byte pieces: a window that copies all it holds whenever it grows
    // by a fixed step costs the square of the frame that way.
    const Feed feeds[] = {{2 << 20, 0},   {2 << 20, 1400}, {2 << 20, 1},
                          {64 << 10, 0},  {64 << 10, 1},   {16 << 20, 0},
                          {16 << 20, 1400}};
    for (const Kind& kind : kKinds) {
        for (const Feed& f : feeds) {
            const std::string name = std::string(kind.name) + "/" + std::to_string(f.size >> 10) + "KiB/" +
                                     (f.piece == 0 ? std::string("whole") : std::to_string(f.piece));
            benchmark::RegisterBenchmark(name.c_str(), Scan, &kind, f.size, f.piece)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
