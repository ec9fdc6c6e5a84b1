// The stream parser front end: detection of the stream type from the first
// bytes and the reader it picks, or the reader a type name asks for, fed in
// pieces, with every frame taken out and read through, its body where its
// map puts it. The named reader is
// then driven once more on its own up to the end of input (FlushData), as
// the file front end drives it; so are the readers that the factory hands
// out under no type of their own (the older private streams' inner readers
// behind "ZVPT", "NEW" and "HB", and the ZVPS pack reader behind "ZVPS");
// the readers of types without a name run on every input that goes to
// detection, and the raw SVAC reader runs again with a small frame cap.
// The RTP reader gets encode and payload types, audio settings and the
// discard flag from the input, then packets cut by 2-byte lengths.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/StreamTypeDetector.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/HBStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/NewStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVPTStream.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/streamparser/StreamTypeName.h"

using namespace Zolva;
using namespace Zolva::StreamParser;

namespace {

// "UNKNOWN" detects; the others go straight to their reader.
const char* const kTypes[] = {"UNKNOWN", "ZVAV", "ZVPS", "PS", "TS", "RTP", "RAW", "H264", "H265", "MPEG4",
                              "MPEG2", "SVAC", "NEW", "HB", "ZVPT", "AUDIO", "DVR", "HIKPRIV", "FLV", "AVI",
                              "WAV", "VOB", "RM", "IFV", "HIKPS", "LIYUAN", "HENGYI", "HUANGHE", "LANGCHI",
                              "TDWY", "DALI", "LVFF", "H3C", "MDVRX", "PU8000", "ZWSJ", "SANLI", "STAR", "KAER"};

const int32_t kUnnamedTypes[] = {149, 152, 153, 154};

void touch(const uint8_t* p, int32_t length)
{
    volatile uint8_t sum = 0;
    for (int32_t i = 0; p != nullptr && i < length; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
}

// A frame as a client takes it: its bytes, and its body where the map puts
// it ("framebodylen" bytes at getData() + "headerlen"); a map that puts it
// nowhere is a finding.
void touchFrame(FrameInfoMap& map, IStreamParserData& frame)
{
    touch(frame.getData(), frame.getLength());
    const int64_t header = map["headerlen"];
    const int64_t body = map["framebodylen"];
    if (header < 0 || body < 0 || body > INT32_MAX || (body > 0 && frame.getData() == nullptr))
        abort();
    if (body > 0)
        touch(frame.getData() + header, static_cast<int32_t>(body));
}

class Sink : public IFrameCallBack {
public:
    explicit Sink(int maxFrame = 0) : m_maxFrame(maxFrame) {}
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        touch(info->frameptr, info->framedatalen);
        touch(info->bodyptr, info->framebodylen);
        if (m_maxFrame > 0 && info->framedatalen > m_maxFrame)
            abort();
        return 0;
    }

private:
    int m_maxFrame;
};

// The raw SVAC reader once more with a pending-frame cap the input can
// reach: the pictures it gives up take their rest along, and no frame it
// hands out is longer than the cap.
class SmallCapSvac : public CRawSvacStream {
public:
    static constexpr int kCap = 2048;
    SmallCapSvac() { m_maxPendingFrame = kCap; }
};

void drive(IStreamAnalzyer* reader, const std::vector<uint8_t>& bytes, size_t piece, int maxFrame = 0)
{
    std::unique_ptr<IStreamAnalzyer> owned(reader);
    if (!reader || reader->Init() != 0)
        return;
    Sink sink(maxFrame);
    CLogicData window;
    window.init();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // Each piece in a block of its exact size.
        const size_t n = std::min(piece, bytes.size() - at);
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
        std::copy(bytes.begin() + long(at), bytes.begin() + long(at + n), copy.get());
        if (window.setInput(copy.get(), static_cast<int>(n)) == 0)
            reader->ParseData(&window, &sink);
    }
    reader->FlushData(&window, &sink);
}

void readToTheEnd(int32_t streamType, const std::vector<uint8_t>& bytes, size_t piece)
{
    drive(CStreamAnalyzer::createStreamAnalyzer(streamType), bytes, piece);
    switch (streamType) {
    case 0:
        // Types that have no name: reached by detection or by number only.
        for (int32_t unnamed : kUnnamedTypes)
            drive(CStreamAnalyzer::createStreamAnalyzer(unnamed), bytes, piece);
        break;
    case 3:
        drive(new CZVPTStream(), bytes, piece);
        drive(new CZVOldStream(), bytes, piece);
        break;
    case 4:
        for (int variant : {4, 192, 193})
            drive(new CNewStream(variant), bytes, piece);
        break;
    case 5:
        drive(new CHBStream(), bytes, piece);
        break;
    case 26:
        drive(new SmallCapSvac(), bytes, piece, SmallCapSvac::kCap);
        break;
    case 7:
    case 31: {
        if (streamType == 31)
            drive(new CZVPSStream(), bytes, piece);
        SPGrowBuffer payloads;
        extractPSPayloads(bytes.data(), static_cast<int>(bytes.size()), payloads);
        break;
    }
    default:
        break;
    }
}

// The detector's answer and the piece that gave it. With `rescan` every scan
// before the enough-data flag gets a window rebuilt from the start (a
// cleared window is never resumed): a scan over the whole window each time.
std::pair<int, size_t> detectPieces(const uint8_t* data, size_t size, size_t piece, bool rescan)
{
    StreamTypeDetector det;
    CLogicData probe;
    probe.init();
    for (size_t off = 0, n = 0; off < size; off += piece, ++n) {
        const size_t len = std::min(piece, size - off);
        if (rescan && !det.enoughData()) {
            probe.clear();
            probe.setInput(data, int(off + len));
        } else {
            probe.setInput(data + off, int(len));
        }
        if (int r = det.detect(&probe))
            return {r, n};
    }
    return {0, 0};
}

// Small pieces resume the scan where the last one ended; they must answer
// as full scans do, piece for piece. The full scans cost the square of the
// bytes below the enough-data size: only the input's start is compared.
void compareResumedDetection(const uint8_t* data, size_t size, size_t piece)
{
    size = std::min<size_t>(size, 1500);
    if (detectPieces(data, size, piece, false) != detectPieces(data, size, piece, true))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As in the running program: the readers' log lines are not printed.
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    registerStreamParser();
    return 0;
}

namespace {

// Encode types of each kind of container, and a few the factory passes to
// the others container.
const int64_t kRtpEncodeTypes[] = {1, 2, 3, 4, 7, 14, 16, 22, 26, 31, 48, 0, 99};

void driveRtp(Component::TComPtr<IStreamParser>& parser, const uint8_t* data, size_t size)
{
    if (size < 6)
        return;
    parser->setOption("rtp_encode_type", kRtpEncodeTypes[data[0] % std::size(kRtpEncodeTypes)]);
    parser->setOption("rtp_audio_encode_type", kRtpEncodeTypes[data[1] % std::size(kRtpEncodeTypes)]);
    parser->setOption("rtp_payload_type", data[2] & 0x7F);
    parser->setOption("rtp_audio_payload_type", data[3] & 0x7F);
    parser->setOption("rtp_audio_sample", (data[4] & 3) == 0 ? 0 : (data[4] & 3) == 1 ? 8000 : 48000);
    parser->setOption("rtp_audio_channels", data[4] >> 4);
    parser->setOption("rtp_discard_flag", data[5] & 1);
    parser->setOption("rtp_frame_rate", data[5] >> 1);
    for (size_t at = 6; at + 2 <= size;) {
        const size_t n = std::min<size_t>(size_t(data[at]) << 8 | data[at + 1], size - at - 2);
        std::vector<uint8_t> packet(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        parser->inputData(packet.data(), static_cast<int32_t>(packet.size()));
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> frame;
        while (parser->getFrame(map, frame)) {
            if (frame)
                touchFrame(map, *frame);
        }
    }
    int64_t value = 0;
    parser->getParam("rtp_discard_flag", &value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const size_t piece = static_cast<size_t>(data[1]) * 64 + 1;
    const size_t smallPiece = data[1] % 8 + 2;
    data += 2;
    size -= 2;
    Component::TComPtr<IStreamParser> parser =
        Component::createComponentObject<IStreamParser>(type, Component::localClassId, Component::emptyServerInfo);
    if (!parser)
        return 0;
    if (type == "RTP") {
        driveRtp(parser, data, size);
        return 0;
    }
    if (type == "UNKNOWN")
        compareResumedDetection(data, size, smallPiece);
    // The parser may decrypt in place: it gets its own copy.
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        parser->inputData(bytes.data() + at, static_cast<int32_t>(n));
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> frame;
        while (parser->getFrame(map, frame)) {
            if (frame)
                touchFrame(map, *frame);
        }
    }
    int64_t value = 0;
    parser->getParam("streamtype", &value);
    readToTheEnd(streamTypeFromName(type), bytes, piece);
    return 0;
}
