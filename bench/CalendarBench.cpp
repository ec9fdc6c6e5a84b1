// The cost of dating a program stream's audio and data where they wait for
// the pictures, in the program-stream reader (stream type 7) with the other
// vendor's maps, which make it date every frame:
//   StepBack   200 rounds of an audio packet whose time steps 2 s back
//              ahead of the pictures (it waits for them), each followed by
//              2,100 one-byte data packets, fed in 2,048-byte pieces:
//              process CPU time, which the packets behind a waiting one
//              should not multiply;
//   OneCall    a map whose picture never comes, then 1,000,000 one-byte
//              audio packets fed in one call: the peak resident memory
//              the call adds (counter peak_mb), which should stay near the
//              input's size however many packets wait or go out.
// bench/calendar.sh builds and runs it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"

namespace {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;

class Discard : public IFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return 0; }
};

void add(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

void packHeader(Bytes& out)
{
    add(out, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8});
}

void timeField(Bytes& out, uint8_t prefix, uint64_t t)
{
    add(out, {uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1), uint8_t(t >> 22), uint8_t(((t >> 14) & 0xFE) | 1),
              uint8_t(t >> 7), uint8_t(((t << 1) & 0xFE) | 1)});
}

// A PES packet of `id` with a PTS and the payload.
void pes(Bytes& out, uint8_t id, uint64_t pts, const Bytes& payload)
{
    const size_t length = 3 + 5 + payload.size();
    add(out, {0, 0, 1, id, uint8_t(length >> 8), uint8_t(length), 0x80, 0x80, 5});
    timeField(out, 2, pts);
    out.insert(out.end(), payload.begin(), payload.end());
}

// A map with the other vendor's time (2024-05-15 10:30:00) and video
// descriptors, for H.264 video and AAC audio.
void map(Bytes& out)
{
    const Bytes time = {0x40, 10, 'H', 'K', 0, 0, 24, 0x57, 0xA9, 0xE0, 0x00, 0x05};
    const Bytes video = {0x42, 14, 0, 0, 0, 0, 1, 0x40, 0, 0xF0, 0x80, 0, 0, 0, 0x1C, 0x20};
    Bytes es = {0x1B, 0xE0, 0, uint8_t(video.size())};
    es.insert(es.end(), video.begin(), video.end());
    add(es, {0x0F, 0xC0, 0, 0});
    const size_t length = 6 + time.size() + es.size() + 4;
    add(out, {0, 0, 1, 0xBC, uint8_t(length >> 8), uint8_t(length), 0x80, 0x01, 0, uint8_t(time.size())});
    out.insert(out.end(), time.begin(), time.end());
    add(out, {uint8_t(es.size() >> 8), uint8_t(es.size())});
    out.insert(out.end(), es.begin(), es.end());
    add(out, {0, 0, 0, 0});
}

// An H.264 IDR access unit (a delimiter, parameter sets, an I slice).
Bytes idr()
{
    return {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x01, 0x40, 0x7B, 0x20,
            0, 0, 0, 1, 0x68, 0xCB, 0x83, 0xCB, 0x20, 0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF};
}

void feed(IStreamAnalzyer& reader, CLogicData& window, IFrameCallBack& sink, const Bytes& data, size_t piece)
{
    for (size_t off = 0; off < data.size(); off += piece) {
        const size_t n = std::min(piece, data.size() - off);
        if (window.setInput(data.data() + off, int(n)) == 0)
            reader.ParseData(&window, &sink);
    }
    reader.FlushData(&window, &sink);
}

void StepBack(benchmark::State& state)
{
    constexpr uint64_t kStart = uint64_t(3600) * 90000;
    Bytes stream;
    packHeader(stream);
    map(stream);
    pes(stream, 0xE0, kStart, idr());
    uint64_t at = kStart;
    for (int round = 0; round < 200; ++round) {
        packHeader(stream);
        pes(stream, 0xE0, at, idr());
        pes(stream, 0xC0, at + 40 * 90, {0x21});
        // Ahead of the pictures: 2 s back.
        pes(stream, 0xC0, at + 80 * 90 - 2000 * 90, {0x21});
        for (int k = 0; k < 2100; ++k) {
            if (k % 100 == 0)
                packHeader(stream);
            pes(stream, 0xBD, at + 80 * 90 + k * 90, {uint8_t(k)});
        }
        at += 3000 * 90;
    }
    for (auto _ : state) {
        std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(7));
        CLogicData window;
        window.init();
        Discard sink;
        feed(*reader, window, sink, stream, 2048);
    }
    state.counters["bytes"] = double(stream.size());
}

// The process's resident memory now and at its peak (kB); the peak can be
// set back to now.
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

void resetPeak()
{
    // Memory freed while the stream was built goes back first: it would
    // hide what the call takes.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void OneCall(benchmark::State& state)
{
    constexpr uint64_t kStart = uint64_t(3600) * 90000;
    Bytes stream;
    packHeader(stream);
    map(stream);
    for (int k = 0; k < 1000000; ++k) {
        if (k % 1000 == 0)
            packHeader(stream);
        pes(stream, 0xC0, kStart + uint64_t(k) * 90, {uint8_t(k)});
    }
    resetPeak();
    const long before = statusKb("VmRSS:");
    for (auto _ : state) {
        std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(7));
        CLogicData window;
        window.init();
        Discard sink;
        feed(*reader, window, sink, stream, stream.size());
    }
    state.counters["input_mb"] = double(stream.size()) / (1 << 20);
    state.counters["peak_mb"] = double(statusKb("VmHWM:") - before) / 1024;
}

BENCHMARK(StepBack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(OneCall)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
