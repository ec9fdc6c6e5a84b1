// The stream parser front end: detection of the stream type from the first
// bytes and the reader it picks, or the reader a type name asks for, fed in
// pieces, with every frame taken out and read through.
#include <algorithm>
#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"

using namespace Zolva;
using namespace Zolva::StreamParser;

namespace {

// "UNKNOWN" detects; the others go straight to their reader.
const char* const kTypes[] = {"UNKNOWN", "ZVAV", "ZVPS", "PS", "TS", "RTP", "RAW", "H264", "H265", "MPEG4",
                              "MPEG2", "SVAC", "NEW", "HB", "ZVPT", "AUDIO", "DVR", "HIKPRIV", "FLV", "AVI"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Component::initComponentFramework();
    registerStreamParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const size_t piece = static_cast<size_t>(data[1]) * 64 + 1;
    data += 2;
    size -= 2;
    Component::TComPtr<IStreamParser> parser =
        Component::createComponentObject<IStreamParser>(type, Component::localClassId, Component::emptyServerInfo);
    if (!parser)
        return 0;
    // The parser may decrypt in place: it gets its own copy.
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        parser->inputData(bytes.data() + at, static_cast<int32_t>(n));
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> frame;
        while (parser->getFrame(map, frame)) {
            if (frame) {
                volatile uint8_t sum = 0;
                const uint8_t* p = frame->getData();
                const int32_t length = frame->getLength();
                for (int32_t i = 0; p != nullptr && i < length; ++i)
                    sum = static_cast<uint8_t>(sum + p[i]);
            }
        }
    }
    int64_t value = 0;
    parser->getParam("streamtype", &value);
    return 0;
}
