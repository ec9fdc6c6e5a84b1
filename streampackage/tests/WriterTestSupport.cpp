#include "streampackage/tests/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"
#include "streampackage/tool/PackTime.h"
#include "streampackage/tool/Package.h"
#include "tests/support/MediaTools.h"

using namespace Zolva;

namespace WriterTest {

namespace {

int collect(StreamPackage::SGOutputInfo* info, void* user)
{
    Output* out = static_cast<Output*>(user);
    out->pieces.emplace_back(info->data, info->data + info->length);
    out->bytes.insert(out->bytes.end(), info->data, info->data + info->length);
    out->positions.push_back(info->position64);
    if (out->placeFile && info->offset_type == StreamPackage::kSGOffsetFromStart && info->position64 >= 0) {
        const size_t at = size_t(info->position64);
        if (out->file.size() < at + info->length) {
            out->file.resize(at + info->length);
        }
        std::copy(info->data, info->data + info->length, out->file.begin() + std::ptrdiff_t(at));
    }
    return 1;
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void readPesClocks(const uint8_t* pes, size_t size, int64_t& pts, int64_t& dts)
{
    if (size < 9) {
        return;
    }
    const uint8_t flags = pes[7] >> 6;
    if ((flags & 2) && size >= 14) {
        pts = int64_t(readClock(pes + 9));
    }
    if (flags == 3 && size >= 19) {
        dts = int64_t(readClock(pes + 14));
    }
}

std::mutex g_logMutex;
std::vector<std::string> g_log;

bool onLog(const char* line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(line ? line : "");
    return true;
}

template <class I>
Component::TComPtr<I> create(const char* type)
{
    return Component::createComponentObject<I>(std::string(type), Component::localClassId,
                                               Component::emptyServerInfo);
}

void makeMedia(const std::string& command)
{
    int rc = -1;
    std::string out = MediaTools::runCommand("ffmpeg -nostdin -v error -y " + command + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
}

// An audio frame with its map (map codes: 33 AAC, 28 A-law), mono.
MediaFrame audioMediaFrame(Bytes bytes, int64_t encodeType, int64_t sampleRate, int64_t bits, int64_t timestamp)
{
    MediaFrame f;
    f.bytes = std::move(bytes);
    f.map = {{"frametype", StreamParser::kMapFrameAudio},
             {"encodetype", encodeType},
             {"samplespersec", sampleRate},
             {"bitspersample", bits},
             {"channels", 1},
             {"timestamp", timestamp}};
    return f;
}

}  // namespace

void Output::attach(StreamPackage::CPackage& writer)
{
    writer.SetOutputCallback(&collect, this);
}

SGFrameInfo videoFrame(Bytes& data, int32_t encodeType, int32_t subType, uint32_t timestamp, int32_t rate,
                       int32_t width, int32_t height)
{
    SGFrameInfo d{};
    d.struct_size = StreamPackage::kSGFrameInfoSize;
    d.frame_pointer = data.data();
    d.frame_size = int32_t(data.size());
    d.frame_type = 1;
    d.frame_sub_type = subType;
    d.encode_type = encodeType;
    d.timestamp = timestamp;
    d.frame_rate = rate;
    d.width = width;
    d.height = height;
    return d;
}

SGFrameInfo audioFrame(Bytes& data, int32_t encodeType, int32_t sampleRate, uint32_t timestamp)
{
    SGFrameInfo d{};
    d.struct_size = StreamPackage::kSGFrameInfoSize;
    d.frame_pointer = data.data();
    d.frame_size = int32_t(data.size());
    d.frame_type = 2;
    d.encode_type = encodeType;
    d.sample_rate = sampleRate;
    d.bits_per_sample = 16;
    d.channels = 1;
    d.timestamp = timestamp;
    return d;
}

Bytes h264Frame(size_t sliceBytes, bool key)
{
    Bytes f = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x95, 0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80};
    Bytes slice(sliceBytes < 4 ? 4 : sliceBytes, 0x5A);
    slice[0] = 0;
    slice[1] = 0;
    slice[2] = 1;
    slice[3] = key ? 0x65 : 0x41;
    if (!key) {
        f.clear();
    }
    f.insert(f.end(), slice.begin(), slice.end());
    return f;
}

uint16_t le16(const Bytes& b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

uint32_t le32(const Bytes& b, size_t at)
{
    return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
}

uint64_t le64(const Bytes& b, size_t at)
{
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}

Bytes adtsFrame(size_t length)
{
    Bytes f(length, 0x21);
    const uint8_t header[7] = {0xFF, 0xF1, 0x4C, uint8_t(0x40 | length >> 11), uint8_t(length >> 3),
                               uint8_t((length & 7) << 5 | 0x1F), 0xFC};
    std::copy(header, header + std::min(length, sizeof(header)), f.begin());
    return f;
}

uint64_t readClock(const uint8_t* f)
{
    return uint64_t((f[0] >> 1) & 7) << 30 | uint64_t(f[1]) << 22 | uint64_t(f[2] >> 1) << 15 |
           uint64_t(f[3]) << 7 | uint64_t(f[4] >> 1);
}

std::vector<PsUnit> walkProgramStream(const Bytes& s)
{
    std::vector<PsUnit> units;
    size_t p = 0;
    while (p < s.size()) {
        if (p + 6 > s.size() || s[p] != 0 || s[p + 1] != 0 || s[p + 2] != 1) {
            ADD_FAILURE() << "no start code at " << p;
            break;
        }
        PsUnit u;
        u.id = s[p + 3];
        u.offset = p;
        if (u.id == 0xBA) {
            if (p + 14 > s.size()) {
                ADD_FAILURE() << "pack header cut at " << p;
                break;
            }
            const uint8_t* h = &s[p];
            u.size = 14 + (h[13] & 7);
            u.scr = int64_t(uint64_t((h[4] >> 3) & 7) << 30 | uint64_t(h[4] & 3) << 28 | uint64_t(h[5]) << 20 |
                            uint64_t(h[6] >> 3) << 15 | uint64_t(h[6] & 3) << 13 | uint64_t(h[7]) << 5 |
                            uint64_t(h[8] >> 3));
        } else {
            u.size = 6 + be16(&s[p + 4]);
        }
        if (p + u.size > s.size()) {
            ADD_FAILURE() << "unit 0x" << std::hex << int(u.id) << " overruns the stream at " << std::dec << p;
            break;
        }
        if (u.id >= 0xC0 && u.id <= 0xEF) {
            const uint8_t* pes = &s[p];
            const size_t headerEnd = 9 + pes[8];
            readPesClocks(pes, u.size, u.pts, u.dts);
            if (headerEnd <= u.size) {
                u.payload.assign(pes + headerEnd, pes + u.size);
            }
        }
        units.push_back(u);
        p += u.size;
    }
    return units;
}

TsWalk walkTransportStream(const Bytes& s)
{
    TsWalk walk;
    EXPECT_EQ(s.size() % 188, 0u);
    int counters[8192];
    std::fill(std::begin(counters), std::end(counters), -1);
    std::vector<int> open(8192, -1);  // unit index per PID
    for (size_t p = 0; p + 188 <= s.size(); p += 188) {
        const uint8_t* t = &s[p];
        if (t[0] != 0x47) {
            ADD_FAILURE() << "no sync byte at " << p;
            break;
        }
        const uint16_t pid = uint16_t((t[1] & 0x1F) << 8 | t[2]);
        const bool start = t[1] & 0x40;
        const int control = (t[3] >> 4) & 3;
        const int cc = t[3] & 15;
        if (counters[pid] >= 0 && cc != (counters[pid] + 1) % 16) {
            ++walk.continuityErrors;
        }
        counters[pid] = cc;
        size_t payload = 4;
        int adaptation = -1;
        int64_t pcr = -1;
        if (control & 2) {
            adaptation = t[4];
            if (adaptation > 0 && (t[5] & 0x10)) {
                pcr = int64_t(uint64_t(t[6]) << 25 | uint64_t(t[7]) << 17 | uint64_t(t[8]) << 9 |
                              uint64_t(t[9]) << 1 | uint64_t(t[10] >> 7));
            }
            payload = 5 + size_t(adaptation);
        }
        if (start) {
            TsUnit u;
            u.pid = pid;
            u.pcr = pcr;
            u.adaptationLength = adaptation;
            walk.units.push_back(u);
            open[pid] = int(walk.units.size() - 1);
        }
        if (open[pid] < 0 || payload > 188) {
            continue;
        }
        TsUnit& u = walk.units[size_t(open[pid])];
        u.data.insert(u.data.end(), t + payload, t + 188);
        ++u.packets;
    }
    for (TsUnit& u : walk.units) {
        if (u.data.size() >= 9 && u.data[0] == 0 && u.data[1] == 0 && u.data[2] == 1) {
            readPesClocks(u.data.data(), u.data.size(), u.pts, u.dts);
        }
    }
    return walk;
}

LogCapture::LogCapture(int level) : m_level(Infra::getPrintLevel())
{
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }
    Infra::setPrintLevel(level);
    Infra::attachPrint(Infra::PrintListener(&onLog));
}

LogCapture::~LogCapture()
{
    Infra::detachPrint(Infra::PrintListener(&onLog));
    Infra::setPrintLevel(m_level);
}

bool LogCapture::contains(const std::string& text) const
{
    return count(text) > 0;
}

size_t LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    size_t n = 0;
    for (const std::string& line : g_log) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

void initModules()
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    StreamPackage::registerPackageFactories();
}

namespace {

uint32_t frameTime(uint32_t first, size_t n, int rate)
{
    return first + uint32_t(n * 1000 / size_t(rate > 0 ? rate : 25));
}

// The frames the "StreamParser" of `type` cuts from `input`.
std::vector<MediaFrame> cutWithParser(const Bytes& input, const char* type, uint32_t firstTimestamp, int rate)
{
    initModules();
    Component::TComPtr<StreamParser::IStreamParser> parser = create<StreamParser::IStreamParser>(type);
    std::vector<MediaFrame> out;
    if (!parser) {
        ADD_FAILURE() << "no " << type << " stream parser";
        return out;
    }
    for (size_t off = 0; off < input.size(); off += 4096) {
        const size_t n = std::min<size_t>(4096, input.size() - off);
        if (!parser->inputData(const_cast<uint8_t*>(input.data() + off), int32_t(n))) {
            continue;
        }
        MediaFrame f;
        Memory::TSharedPtr<StreamParser::IStreamParserData> data;
        while (parser->getFrame(f.map, data)) {
            f.bytes.assign(data->getData(), data->getData() + data->getLength());
            f.map["timestamp"] = frameTime(firstTimestamp, out.size(), rate);
            out.push_back(f);
            f = MediaFrame();
        }
    }
    return out;
}

// Each picture from its start-of-image marker to the next one.
std::vector<MediaFrame> cutJpeg(const Bytes& input, const VideoInput& v, uint32_t firstTimestamp)
{
    std::vector<MediaFrame> out;
    size_t start = 0;
    for (size_t p = 1; p <= input.size(); ++p) {
        if (p < input.size() && !(p + 1 < input.size() && input[p] == 0xFF && input[p + 1] == 0xD8)) {
            continue;
        }
        MediaFrame f;
        f.bytes.assign(input.begin() + std::ptrdiff_t(start), input.begin() + std::ptrdiff_t(p));
        f.map = {{"frametype", StreamParser::kMapFrameVideo},
                 {"framesubtype", 1},
                 {"encodetype", 3},
                 {"width", 320},
                 {"height", 240},
                 {"rate", v.rate},
                 {"timestamp", frameTime(firstTimestamp, out.size(), v.rate)}};
        out.push_back(f);
        start = p;
    }
    return out;
}

}  // namespace

std::string videoInputPath(const std::string& dir, const VideoInput& input)
{
    return dir + "/video-" + input.codec + "-" + std::to_string(input.frames) + "-" + std::to_string(input.gop) +
           "-" + std::to_string(input.bframes) + (input.x264Params.empty() ? "" : "-" + input.x264Params) + "-" +
           (input.codecOptions.empty() ? "" : std::to_string(std::hash<std::string>()(input.codecOptions)) + "-") +
           std::to_string(input.rate) + "-" + input.pixelFormat + "." + videoInputFormat(input);
}

std::string videoInputFormat(const VideoInput& input)
{
    if (input.codec == "h264") {
        return "h264";
    }
    if (input.codec == "h265") {
        return "hevc";
    }
    return input.codec == "mjpeg" ? "mjpeg" : "m4v";
}

std::vector<MediaFrame> videoFrames(const std::string& dir, const VideoInput& input, uint32_t firstTimestamp)
{
    const std::string path = videoInputPath(dir, input);
    const std::string bframes = std::to_string(input.bframes);
    std::string codec;
    if (input.codec == "h264") {
        codec = "-c:v libx264 -preset ultrafast -bf " + bframes;
        if (!input.x264Params.empty()) {
            codec += " -x264-params " + input.x264Params;
        }
    } else if (input.codec == "h265") {
        codec = "-c:v libx265 -preset ultrafast -x265-params log-level=error:bframes=" + bframes;
    } else if (input.codec == "mjpeg") {
        codec = "-c:v mjpeg";
    } else {
        codec = "-c:v mpeg4 -bf " + bframes;
    }
    if (!input.codecOptions.empty()) {
        codec += " " + input.codecOptions;
    }
    // One encoder thread: x264, x265 and the MPEG-4 encoder make another
    // stream for another thread count, which they take from the cores.
    codec += " -threads 1";
    makeMedia("-f lavfi -i testsrc2=size=320x240:rate=" + std::to_string(input.rate) + " -frames:v " +
              std::to_string(input.frames) + " -pix_fmt " + input.pixelFormat + " " + codec + " -g " +
              std::to_string(input.gop) + " -f " + videoInputFormat(input) + " '" + path + "'");
    const Bytes bytes = MediaTools::readFile(path);
    if (input.codec == "mjpeg") {
        return cutJpeg(bytes, input, firstTimestamp);
    }
    const char* parser = input.codec == "h264" ? "H264" : input.codec == "h265" ? "H265" : "MPEG4";
    std::vector<MediaFrame> frames = cutWithParser(bytes, parser, firstTimestamp, input.rate);
    if (input.codec == "mpeg4") {
        // The MPEG-4 reader does not take the rate from ffmpeg's layer header
        // (it reports 46): the test knows it.
        for (MediaFrame& f : frames) {
            f.map["rate"] = input.rate;
        }
    }
    return frames;
}

std::vector<MediaFrame> h264Frames(const std::string& dir, int frames, uint32_t firstTimestamp)
{
    VideoInput input;
    input.frames = frames;
    return videoFrames(dir, input, firstTimestamp);
}

std::vector<MediaFrame> aacFrames(const std::string& dir, double seconds, uint32_t firstTimestamp)
{
    const std::string path = dir + "/audio.aac";
    makeMedia("-t " + std::to_string(seconds) + " -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 1 "
              "-c:a aac -f adts '" + path + "'");
    const Bytes aac = MediaTools::readFile(path);
    std::vector<MediaFrame> out;
    size_t p = 0;
    while (p + 7 <= aac.size()) {
        const size_t length = size_t(aac[p + 3] & 3) << 11 | size_t(aac[p + 4]) << 3 | aac[p + 5] >> 5;
        if (aac[p] != 0xFF || (aac[p + 1] & 0xF6) != 0xF0 || length < 7 || p + length > aac.size()) {
            ADD_FAILURE() << "ADTS stream breaks at " << p;
            break;
        }
        out.push_back(audioMediaFrame(Bytes(aac.begin() + p, aac.begin() + p + length), 33, 48000, 16,
                                      firstTimestamp + out.size() * 1024000 / 48000));
        p += length;
    }
    return out;
}

namespace {

// ffmpeg's sine at `rate` Hz with `channels` as raw `codec` samples, cut in
// 40 ms frames and described with the map's encode type and sample size.
std::vector<MediaFrame> rawAudioFrames(const std::string& dir, double seconds, const std::string& codec, int rate,
                                       int channels, int64_t encodeType, int64_t bits, uint32_t firstTimestamp)
{
    const std::string path =
        dir + "/audio-" + std::to_string(rate) + "-" + std::to_string(channels) + "." + codec;
    makeMedia("-t " + std::to_string(seconds) + " -f lavfi -i sine=frequency=440:sample_rate=" +
              std::to_string(rate) + " -ac " + std::to_string(channels) + " -c:a pcm_" + codec + " -ar " +
              std::to_string(rate) + " -f " + codec + " '" + path + "'");
    const Bytes raw = MediaTools::readFile(path);
    const size_t frameBytes = size_t(rate) * size_t(channels) * size_t(bits / 8) / 25;
    std::vector<MediaFrame> out;
    for (size_t p = 0; p < raw.size(); p += frameBytes) {
        MediaFrame f = audioMediaFrame(Bytes(raw.begin() + p, raw.begin() + std::min(p + frameBytes, raw.size())),
                                       encodeType, rate, bits, firstTimestamp + 40 * out.size());
        f.map["channels"] = channels;
        out.push_back(f);
    }
    return out;
}

}  // namespace

std::vector<MediaFrame> alawFrames(const std::string& dir, double seconds, uint32_t firstTimestamp)
{
    return rawAudioFrames(dir, seconds, "alaw", 8000, 1, 28, 8, firstTimestamp);
}

std::vector<MediaFrame> pcmFrames(const std::string& dir, double seconds, uint32_t firstTimestamp)
{
    return pcmFramesAt(dir, seconds, 8000, 1, firstTimestamp);
}

std::vector<MediaFrame> pcmFramesAt(const std::string& dir, double seconds, int rate, int channels,
                                    uint32_t firstTimestamp)
{
    return rawAudioFrames(dir, seconds, "s16le", rate, channels, 30, 16, firstTimestamp);
}

std::vector<MediaFrame> mp2Frames(const std::string& dir, double seconds, uint32_t firstTimestamp)
{
    const std::string path = dir + "/audio.mp2";
    makeMedia("-t " + std::to_string(seconds) + " -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 2 "
              "-c:a mp2 -b:a 128k -f mp2 '" + path + "'");
    const Bytes mp2 = MediaTools::readFile(path);
    std::vector<MediaFrame> out;
    // 144 * 128000 / 48000 bytes; 48 kHz frames carry no padding.
    for (size_t p = 0; p + 384 <= mp2.size(); p += 384) {
        MediaFrame f = audioMediaFrame(Bytes(mp2.begin() + std::ptrdiff_t(p), mp2.begin() + std::ptrdiff_t(p + 384)),
                                       38, 48000, 16, firstTimestamp + 24 * out.size());
        f.map["channels"] = 2;
        out.push_back(f);
    }
    return out;
}

Bytes joined(const std::vector<MediaFrame>& frames)
{
    Bytes all;
    for (const MediaFrame& f : frames) {
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
    }
    return all;
}

namespace {

// The frames in the order a capture would give them: by time stamp, video
// first on a tie.
std::vector<const MediaFrame*> interleave(const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio)
{
    std::vector<const MediaFrame*> order;
    size_t v = 0;
    size_t a = 0;
    while (v < video.size() || a < audio.size()) {
        const bool takeVideo = a == audio.size() ||
                               (v < video.size() && video[v].map.at("timestamp") <= audio[a].map.at("timestamp"));
        order.push_back(takeVideo ? &video[v++] : &audio[a++]);
    }
    return order;
}

const char* kindOf(const MediaFrame& f)
{
    return f.map.at("frametype") == StreamParser::kMapFrameVideo ? "video" : "audio";
}

struct Placer {
    Bytes* bytes;
    void take(FrameInfoMap& map, Memory::TSharedPtr<StreamPackage::IStreamPackageData> data)
    {
        const size_t at = size_t(map["fileoffset"]);
        const size_t n = size_t(data->getLength());
        if (bytes->size() < at + n) {
            bytes->resize(at + n);
        }
        std::copy(data->getData(), data->getData() + n, bytes->begin() + std::ptrdiff_t(at));
    }
};

}  // namespace

Bytes packStream(const char* type, const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio)
{
    initModules();
    Component::TComPtr<StreamPackage::IStreamPackage> packager = create<StreamPackage::IStreamPackage>(type);
    Bytes stream;
    if (!packager) {
        ADD_FAILURE() << "no packager " << type;
        return stream;
    }
    size_t k = 0;
    for (const MediaFrame* given : interleave(video, audio)) {
        MediaFrame f = *given;
        ++k;
        if (!packager->inputFrame(f.bytes.data(), int32_t(f.bytes.size()), f.map)) {
            ADD_FAILURE() << type << ": " << kindOf(f) << " frame " << k - 1 << " refused";
            continue;
        }
        Memory::TSharedPtr<StreamPackage::IStreamPackageData> out;
        if (packager->getOutput(out)) {
            stream.insert(stream.end(), out->getData(), out->getData() + out->getLength());
        }
    }
    return stream;
}

Bytes packFile(const char* type, const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio,
               const std::string& path)
{
    initModules();
    Component::TComPtr<StreamPackage::IFilePackage> toFile = create<StreamPackage::IFilePackage>(type);
    Component::TComPtr<StreamPackage::IFilePackage> toProc = create<StreamPackage::IFilePackage>(type);
    Bytes placed;
    if (!toFile || !toProc) {
        ADD_FAILURE() << "no file packager " << type;
        return placed;
    }
    Placer placer{&placed};
    // Both copies carry one creation time, whenever the second turns.
    StreamPackage::fixCurrentTime(StreamPackage::currentTime());
    EXPECT_TRUE(toFile->open(path.c_str()));
    EXPECT_TRUE(toProc->open(StreamPackage::IFilePackage::OutputProc(&Placer::take, &placer)));
    size_t k = 0;
    for (const MediaFrame* given : interleave(video, audio)) {
        ++k;
        for (StreamPackage::IFilePackage* packager : {toFile.get(), toProc.get()}) {
            MediaFrame f = *given;
            EXPECT_TRUE(packager->inputFrame(f.bytes.data(), int32_t(f.bytes.size()), f.map))
                << type << ": " << kindOf(f) << " frame " << k - 1 << " refused";
        }
    }
    EXPECT_TRUE(toFile->close());
    EXPECT_TRUE(toProc->close());
    StreamPackage::fixCurrentTime(-1);
    return placed;
}

Probe probe(const std::string& path, const std::string& format)
{
    const Json::Value root = MediaTools::parseJson(MediaTools::runCommand(
        "ffprobe -v error -f " + format + " -show_streams -show_packets -of json '" + path + "'"));
    Probe p;
    std::vector<std::string> types;
    for (const Json::Value& s : root["streams"]) {
        p.codecs.push_back(s.get("codec_name", "").asString());
        types.push_back(s.get("codec_type", "").asString());
    }
    for (const Json::Value& k : root["packets"]) {
        const size_t index = k.get("stream_index", 0).asUInt();
        const std::string type = index < types.size() ? types[index] : "";
        const int64_t pts = k.isMember("pts") ? k["pts"].asInt64() : -1;
        const int64_t dts = k.isMember("dts") ? k["dts"].asInt64() : -1;
        if (type == "video") {
            p.videoPts.push_back(pts);
            p.videoDts.push_back(dts);
        } else if (type == "audio") {
            p.audioPts.push_back(pts);
        }
    }
    return p;
}

Bytes copyVideo(const std::string& path)
{
    const std::string out = path + ".copy.h264";
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:v -c copy -f h264 '" + out + "'");
    return MediaTools::readFile(out);
}

std::vector<int64_t> packetTimes(const std::string& path, const std::string& stream)
{
    std::vector<int64_t> times;
    for (const MediaTools::ProbePacket& p : MediaTools::probePackets(path, stream)) {
        times.push_back(p.dtsMs);
    }
    return times;
}

std::string decodedMd5(const std::string& path, const std::string& format)
{
    // Only the digest line: ffmpeg also notes what it makes of the other
    // streams (an MPEG audio decoder meeting G.711, for one). Every decoded
    // picture counts once, whatever the container's time stamps say.
    const std::string out = MediaTools::runCommand("ffmpeg -nostdin -v error " +
                                                   (format.empty() ? "" : "-f " + format + " ") + "-i '" + path +
                                                   "' -map 0:v -fps_mode passthrough -f md5 - 2>/dev/null");
    const size_t at = out.find("MD5=");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

std::string decodedAudioMd5(const std::string& path, const std::string& decoder)
{
    const std::string out = MediaTools::runCommand("ffmpeg -nostdin -v error " +
                                                   (decoder.empty() ? "" : "-c:a " + decoder + " ") + "-i '" + path +
                                                   "' -map 0:a -f md5 - 2>/dev/null");
    const size_t at = out.find("MD5=");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

Bytes decodedSamples(const std::string& path, const std::string& inputOptions)
{
    const std::string out = path + ".samples.s16le";
    MediaTools::runCommand("ffmpeg -nostdin -v error -y " + inputOptions + " -i '" + path +
                           "' -map 0:a -f s16le '" + out + "' 2>/dev/null");
    return MediaTools::readFile(out);
}

std::string decodeComplaints(const std::string& path)
{
    int rc = -1;
    std::string out =
        MediaTools::runCommand("ffmpeg -nostdin -v error -xerror -i '" + path + "' -f null - 2>&1", &rc);
    if (rc != 0) {
        out += "(exit " + std::to_string(rc) + ")";
    }
    return out;
}

std::vector<std::string> mediainfoFormats(const std::string& path)
{
    const Json::Value root =
        MediaTools::parseJson(MediaTools::runCommand("mediainfo --Output=JSON '" + path + "'"));
    std::vector<std::string> formats;
    for (const Json::Value& track : root["media"]["track"]) {
        formats.push_back(track["@type"].asString() + ":" + track["Format"].asString());
    }
    return formats;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace WriterTest
