// The file parser: the input, less two control bytes, is a file that the
// "FileParser" indexes with a type name (or detects), while the frames it
// reports are read back by number; then out-of-range numbers and a frame
// read after the run. Every frame's body is read where its map puts it,
// those read back by number once more after the parser is gone.
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "mediaparser/streamparser/IFileParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"

using namespace Zolva;
using namespace Zolva::StreamParser;

namespace {

const char* const kTypes[] = {"UNKNOWN", "ZVAV", "ZVSTD", "H264", "PS",  "MP4",  "FLV",
                              "IFV",     "MKV",  "ASF",   "AVI",  "ZVPS", "STAR", "KAER"};

// A frame as a client takes it: its bytes, and its body where the map puts
// it ("framebodylen" bytes at getData() + "headerlen"); a map that puts it
// nowhere is a finding.
void touchFrame(FrameInfoMap& map, IStreamParserData& data)
{
    volatile uint8_t sum = 0;
    const uint8_t* p = data.getData();
    for (int32_t i = 0; p != nullptr && i < data.getLength(); ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    const int64_t header = map["headerlen"];
    const int64_t body = map["framebodylen"];
    if (header < 0 || body < 0 || (body > 0 && p == nullptr))
        abort();
    for (int64_t i = 0; i < body; ++i)
        sum = static_cast<uint8_t>(sum + p[header + i]);
}

class Run {
public:
    bool onFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData> data)
    {
        const bool last = map.count("frametype") == 0;
        if (data && !last)
            touchFrame(map, *data);
        std::lock_guard<std::mutex> lock(m_lock);
        if (last)
            m_done = true;
        else
            ++m_frames;
        m_changed.notify_all();
        return true;
    }

    int64_t frames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }

    bool waitDone()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_frames = 0;
    bool m_done = false;
};

// The data a read hands out is the client's: it is read again after the
// run has ended.
std::vector<std::pair<FrameInfoMap, Memory::TSharedPtr<IStreamParserData>>> g_held;

void readBack(IFileParser* parser, int64_t number)
{
    FrameInfoMap map{{"fileindex", number}};
    Memory::TSharedPtr<IStreamParserData> data;
    if (parser->getFrame(map, data) && data) {
        touchFrame(map, *data);
        if (g_held.size() < 16)
            g_held.emplace_back(map, data);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As in the running program: nothing printed (a file read to its end
    // warns on every run otherwise).
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    registerStreamParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const uint8_t stride = static_cast<uint8_t>(data[1] | 1);
    const std::string path = VlFuzz::scratchDir() + "/file.bin";
    if (!VlFuzz::writeFile(path, data + 2, size - 2))
        return 0;
    Component::TComPtr<IFileParser> parser =
        Component::createComponentObject<IFileParser>(type, Component::localClassId, Component::emptyServerInfo);
    if (!parser || !parser->open(path.c_str()))
        return 0;
    Run run;
    if (parser->buildIndex(IFileParser::IndexProc(&Run::onFrame, &run))) {
        // Frames are read while the index grows.
        for (int64_t n = 0; n < 64; n += stride) {
            int progress = 0;
            parser->getProgress(&progress);
            if (run.frames() > n)
                readBack(parser.get(), n);
        }
        run.waitDone();
        const int64_t count = run.frames();
        for (int64_t n = 0; n < count; n += stride)
            readBack(parser.get(), n);
        readBack(parser.get(), count);
        readBack(parser.get(), -1);
    }
    FrameInfoMap info;
    parser->getFileInfo(info);
    parser->close();
    parser = Component::TComPtr<IFileParser>();
    for (auto& held : g_held)
        touchFrame(held.first, *held.second);
    g_held.clear();
    return 0;
}
