// The "StreamParser" of type "RTP" fed datagrams that ffmpeg sends over
// loopback UDP (H.264 with its parameter sets in STAP-A, AAC one frame per
// packet), and the packets of our own RTP writer at three maximum lengths:
// the frames must match what ffprobe sees in the input and decode to the
// same pictures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "streampackage/rtppacket/RtpPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

extern char** environ;

namespace vl_test_RTPStreamFfmpegTest {

using namespace WriterTest;
using namespace Zolva;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe");
}

struct Parsed {
    FrameInfoMap map;
    Bytes bytes;
};

// Every packet through one "StreamParser" "RTP", after the options.
std::vector<Parsed> parseRtp(const std::vector<Bytes>& packets, const std::vector<std::pair<const char*, int64_t>>& options)
{
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    Component::TComPtr<StreamParser::IStreamParser> parser = Component::createComponentObject<StreamParser::IStreamParser>(
        "RTP", Component::localClassId, Component::emptyServerInfo);
    std::vector<Parsed> out;
    if (!parser)
        return out;
    for (const auto& o : options)
        parser->setOption(o.first, o.second);
    for (const Bytes& p : packets) {
        Bytes copy = p;
        parser->inputData(copy.data(), int32_t(copy.size()));
        Parsed f;
        Memory::TSharedPtr<StreamParser::IStreamParserData> bytes;
        while (parser->getFrame(f.map, bytes)) {
            if (bytes && bytes->getData())
                f.bytes.assign(bytes->getData(), bytes->getData() + bytes->getLength());
            out.push_back(std::move(f));
            f = Parsed();
        }
    }
    return out;
}

// What ffmpeg sends to a test socket for `arguments` (its output URL last,
// the port appended); the datagrams of the RTP port until ffmpeg ends.
std::vector<Bytes> receiveFromFfmpeg(const std::string& arguments, const std::string& log)
{
    int sockets[2] = {-1, -1};
    int port = 0;
    // RTP on an even port and RTCP beside it, both held so that nothing is refused.
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
        for (int& s : sockets) {
            if (s >= 0)
                ::close(s);
            s = ::socket(AF_INET, SOCK_DGRAM, 0);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (::bind(sockets[0], reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            ::getsockname(sockets[0], reinterpret_cast<sockaddr*>(&a), &len) != 0)
            continue;
        const int candidate = ntohs(a.sin_port);
        a.sin_port = htons(uint16_t(candidate + 1));
        if (::bind(sockets[1], reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
            port = candidate;
    }
    std::vector<Bytes> packets;
    if (port == 0)
        return packets;
    int size = 4 << 20;
    ::setsockopt(sockets[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    const std::string command = "exec ffmpeg -nostdin -v error " + arguments + std::to_string(port) + " 2>'" + log + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return packets;
    bool running = true;
    Bytes buffer(65536);
    while (true) {
        pollfd p{sockets[0], POLLIN, 0};
        if (::poll(&p, 1, running ? 100 : 0) > 0) {
            const ssize_t n = ::recv(sockets[0], buffer.data(), buffer.size(), 0);
            if (n > 0)
                packets.emplace_back(buffer.begin(), buffer.begin() + n);
            continue;
        }
        if (!running)
            break;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            running = false;
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
    return packets;
}

TEST(RTPStreamFfmpeg, H264FromFfmpegMatchesTheInput)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string in = dir.file("in.h264");
    MediaTools::runCommand("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 "
                           "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -g 25 -threads 1 -f h264 '" + in + "'");
    const std::vector<MediaTools::ProbeFrame> expected = MediaTools::probeFrames(in);
    ASSERT_EQ(expected.size(), 50u);
    const std::vector<Bytes> packets =
        receiveFromFfmpeg("-re -i '" + in + "' -c copy -f rtp rtp://127.0.0.1:", dir.file("ffmpeg.log"));
    ASSERT_GT(packets.size(), 50u) << MediaTools::runCommand("cat '" + dir.file("ffmpeg.log") + "'");
    // ffmpeg's first packet carries SPS and PPS together.
    EXPECT_EQ(packets[0][12] & 0x1F, 24);

    const std::vector<Parsed> frames = parseRtp(packets, {{"rtp_encode_type", 4}, {"rtp_payload_type", 96}});
    ASSERT_EQ(frames.size(), expected.size());
    Bytes joined;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].map.at("framesubtype") == 1, expected[i].key);
        EXPECT_EQ(frames[i].map.at("width"), 320);
        joined.insert(joined.end(), frames[i].bytes.begin(), frames[i].bytes.end());
    }
    writeFile(dir.file("out.h264"), joined);
    EXPECT_EQ(decodedMd5(dir.file("out.h264"), "h264"), decodedMd5(in, "h264"));
}

TEST(RTPStreamFfmpeg, AacFromFfmpegComesOutAsAdts)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::vector<Bytes> packets = receiveFromFfmpeg(
        "-re -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 1 -c:a aac -threads 1 -muxdelay 0 "
        "-f rtp rtp://127.0.0.1:",
        dir.file("ffmpeg.log"));
    ASSERT_GT(packets.size(), 80u) << MediaTools::runCommand("cat '" + dir.file("ffmpeg.log") + "'");
    const std::vector<Parsed> frames =
        parseRtp(packets, {{"rtp_audio_encode_type", 26}, {"rtp_audio_payload_type", 97}, {"rtp_payload_type", 96},
                           {"rtp_audio_sample", 48000}, {"rtp_audio_channels", 1}});
    ASSERT_EQ(frames.size(), packets.size());
    Bytes adts;
    for (const Parsed& f : frames)
        adts.insert(adts.end(), f.bytes.begin(), f.bytes.end());
    writeFile(dir.file("out.aac"), adts);
    const std::vector<MediaTools::ProbePacket> read = MediaTools::probePackets(dir.file("out.aac"), "a:0", "-f aac");
    EXPECT_EQ(read.size(), frames.size());
    EXPECT_FALSE(decodedAudioMd5(dir.file("out.aac")).empty());
    EXPECT_EQ(frames.back().map.at("timestamp"), int64_t(frames.size() - 1) * 1024 * 1000 / 48000);
}

TEST(RTPStreamFfmpeg, RoundTripThroughOurWriter)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    VideoInput input;
    input.frames = 26;
    input.bframes = 2;
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 0.5);
    writeFile(dir.file("given.h264"), joined(video));
    const std::string md5 = decodedMd5(dir.file("given.h264"), "h264");
    for (uint32_t max : {200u, 1000u, 1400u}) {
        SCOPED_TRACE(max);
        // An AAC frame goes in one packet: 200 bytes hold none of these.
        const std::vector<MediaFrame> sound = max > 200 ? audio : std::vector<MediaFrame>();
        StreamPackage::CRtpPacket writer;
        Output out;
        out.attach(writer);
        writer.SetOption("max_rtp_packet_length", max);
        writer.SetOption("rtp_payload_type", 96);
        writer.SetOption("rtp_audio_payload_type", 97);
        writer.SetOption("rtp_audio_sample", 48000);
        for (const std::vector<MediaFrame>* list : {&video, &sound}) {
            for (const MediaFrame& f : *list) {
                FrameInfoMap map = f.map;
                Bytes bytes = f.bytes;
                SGFrameInfo info{};
                info.frame_pointer = bytes.data();
                info.frame_size = int32_t(bytes.size());
                StreamPackage::buildFrameInfo(map, info);
                ASSERT_EQ(writer.InputData(&info), 0);
                StreamPackage::freeFrameInfo(info);
            }
        }
        std::vector<Bytes> packets;
        for (const Bytes& piece : out.pieces)
            packets.emplace_back(piece.begin() + 2, piece.end());
        const std::vector<Parsed> frames = parseRtp(
            packets, {{"rtp_encode_type", 4}, {"rtp_payload_type", 96}, {"rtp_audio_encode_type", 26},
                      {"rtp_audio_payload_type", 97}, {"rtp_audio_sample", 48000}, {"rtp_audio_channels", 1}});
        ASSERT_EQ(frames.size(), video.size() + sound.size());
        Bytes pictures;
        for (size_t i = 0; i < video.size(); ++i)
            pictures.insert(pictures.end(), frames[i].bytes.begin(), frames[i].bytes.end());
        writeFile(dir.file("back.h264"), pictures);
        EXPECT_EQ(decodedMd5(dir.file("back.h264"), "h264"), md5);
        for (size_t i = 0; i < sound.size(); ++i)
            EXPECT_EQ(frames[video.size() + i].bytes, sound[i].bytes) << i;
    }
}

}  // namespace

} // namespace vl_test_RTPStreamFfmpegTest
