// ZVAV packaging and parsing on the live path's components, in process, on
// an H.264 elementary stream (VL_BENCH_H264, made by bench/zvav.sh with
// ffmpeg):
//   ZvavPack   the encoder's output road: the stream parser "UNKNOWN" cuts
//              the H.264 into frames, the packager "DAV" wraps each in a
//              ZVAV frame (header, records, CRC-32, trailer);
//   ZvavParse  the reader's road: the stream parser "ZVAV" takes the ZVAV
//              stream in 64 KiB pieces and hands the frames out.
// Each keeps one parser (and packager) for the run and feeds it the input
// over and over, as a live stream feeds them. Bytes per second are of the
// H.264 input and of the ZVAV stream, over the process's CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/memory/MediaFrame.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"
#include "streampackage/davpacket/ZvavFormat.h"

namespace {

using namespace Zolva;
using Component::TComPtr;

constexpr size_t kPiece = 65536;

std::vector<uint8_t> readInput()
{
    const char* path = std::getenv("VL_BENCH_H264");
    std::vector<uint8_t> bytes;
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr)
        return bytes;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

TComPtr<StreamParser::IStreamParser> parser(const char* type)
{
    return Component::createComponentObject<StreamParser::IStreamParser>(std::string(type), Component::localClassId,
                                                                        Component::emptyServerInfo);
}

TComPtr<StreamPackage::IStreamPackage> packager()
{
    return Component::createComponentObject<StreamPackage::IStreamPackage>(std::string("DAV"), Component::localClassId,
                                                                          Component::emptyServerInfo);
}

struct Input {
    std::vector<uint8_t> h264;
    std::vector<uint8_t> zvav;
    size_t frames = 0;
};

// Feeds `bytes` in pieces and hands each frame (map, body) to `take`.
template <class Take>
bool cut(StreamParser::IStreamParser& p, std::vector<uint8_t>& bytes, Take take)
{
    StreamParser::FrameInfoMap map;
    Memory::TSharedPtr<StreamParser::IStreamParserData> frame;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        if (!p.inputData(bytes.data() + at, int32_t(n)))
            return false;
        for (;;) {
            map.clear();
            if (!p.getFrame(map, frame) || !frame)
                break;
            if (!take(map, *frame))
                return false;
        }
    }
    return true;
}

// Packs every frame the H.264 parser cuts; the ZVAV bytes when asked.
bool pack(StreamParser::IStreamParser& p, StreamPackage::IStreamPackage& k, std::vector<uint8_t>& h264,
          std::vector<uint8_t>* zvav, size_t& frames)
{
    frames = 0;
    return cut(p, h264, [&](StreamParser::FrameInfoMap& map, StreamParser::IStreamParserData& frame) {
        const int32_t head = int32_t(map["headerlen"]);
        const int32_t body = int32_t(map["framebodylen"]);
        if (head < 0 || body < 0 || int64_t(head) + body > frame.getLength())
            return false;
        Stream::CMediaFrame out(size_t(head) + size_t(body) + StreamPackage::kZvavOverhead +
                                StreamPackage::kZvavMaxExtension);
        out.resize(0);
        if (!k.inputFrameEx(frame.getData() + head, body, map, out))
            return false;
        ++frames;
        if (zvav != nullptr)
            zvav->insert(zvav->end(), out.getBuffer(), out.getBuffer() + out.size());
        return true;
    });
}

Input& input()
{
    static Input* in = [] {
        Component::initComponentFramework();
        StreamParser::registerStreamParser();
        StreamPackage::registerPackageFactories();
        auto* i = new Input;
        i->h264 = readInput();
        TComPtr<StreamParser::IStreamParser> p = parser("UNKNOWN");
        TComPtr<StreamPackage::IStreamPackage> k = packager();
        if (!p || !k || i->h264.empty() || !pack(*p.get(), *k.get(), i->h264, &i->zvav, i->frames))
            i->zvav.clear();
        return i;
    }();
    return *in;
}

void ZvavPack(benchmark::State& state)
{
    Input& in = input();
    if (in.zvav.empty()) {
        state.SkipWithError("no input: set VL_BENCH_H264 to an H.264 elementary stream");
        return;
    }
    // One parser and packager for the whole run, as a live stream has:
    // the stream type is detected once, then frames are only cut and packed.
    TComPtr<StreamParser::IStreamParser> p = parser("UNKNOWN");
    TComPtr<StreamPackage::IStreamPackage> k = packager();
    size_t frames = 0;
    for (auto _ : state) {
        if (!p || !k || !pack(*p.get(), *k.get(), in.h264, nullptr, frames)) {
            state.SkipWithError("packing failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.h264.size()));
    state.counters["frames"] = double(frames);
}

void ZvavParse(benchmark::State& state)
{
    Input& in = input();
    if (in.zvav.empty()) {
        state.SkipWithError("no input: set VL_BENCH_H264 to an H.264 elementary stream");
        return;
    }
    TComPtr<StreamParser::IStreamParser> p = parser("ZVAV");
    size_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        if (!p || !cut(*p.get(), in.zvav, [&](StreamParser::FrameInfoMap&, StreamParser::IStreamParserData&) {
                ++frames;
                return true;
            })) {
            state.SkipWithError("parsing failed");
            return;
        }
    }
    if (frames + 1 < in.frames || frames > in.frames + 1)
        state.SkipWithError("the parser lost frames");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.zvav.size()));
    state.counters["frames"] = double(frames);
}

BENCHMARK(ZvavPack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(ZvavParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
