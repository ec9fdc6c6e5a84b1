// RTP packets of ffmpeg-made H.264, H.265, Motion JPEG and AAC sent over
// loopback UDP to ffmpeg, which reads them by an SDP description and copies
// the stream out: what it rebuilds must decode to the same pictures (or
// sound) as the frames the writer was given, at every maximum length.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "streampackage/rtppacket/RtpPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

extern char** environ;

namespace vl_test_RtpFfmpegTest {

using namespace WriterTest;
using Zolva::StreamPackage::CRtpPacket;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe");
}

// A UDP port nobody holds at the moment.
int freeUdpPort()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Bytes waiting in the receive queue of the UDP socket bound to `port`, from
// the kernel's table; -1 while no socket is bound to it.
int64_t udpReceiveQueue(int port)
{
    std::ifstream in("/proc/net/udp");
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof(wanted), ":%04X ", port);
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, std::string(wanted, 5)) == 0 &&
            queues.find(':') != std::string::npos)
            return int64_t(std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16));
    }
    return -1;
}

// ffmpeg reading RTP on a loopback port by an SDP description and copying
// the stream into a file of `format`.
class FfmpegRtpReceiver {
public:
    // `output` holds ffmpeg's output options: a copy, or a decode when the
    // stream's parameters are only known from its pictures.
    FfmpegRtpReceiver(const std::string& dir, const std::string& media, const std::string& output)
        : m_port(freeUdpPort()), m_out(dir + "/received")
    {
        const std::string sdp = dir + "/stream.sdp";
        std::ofstream(sdp) << "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=test\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                           << "m=" << media.substr(0, media.find(' ')) << " " << m_port << " RTP/AVP"
                           << media.substr(media.find(' ')) << "\r\n";
        const std::string command = "exec ffmpeg -nostdin -v error -protocol_whitelist file,udp,rtp -probesize 32768 "
                                    "-analyzeduration 500000 -i '" + sdp + "' -map 0 -flush_packets 1 " + output + " -y '" + m_out + "' 2>'" + dir + "/ffmpeg.log'";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    }
    ~FfmpegRtpReceiver()
    {
        finish();
        ::close(m_socket);
    }

    bool ready() const
    {
        return m_pid > 0 && m_port > 0 &&
               Zolva::TestSupport::waitFor([&] { return udpReceiveQueue(m_port) >= 0; }, std::chrono::seconds(60));
    }

    // One datagram per packet, never more than the receiver's socket holds:
    // a busy machine may leave ffmpeg without a turn for a while, and a full
    // queue would drop packets. Each burst waits until ffmpeg has read most
    // of what came before (the kernel keeps at least 208 KB for a socket).
    void send(const std::vector<Bytes>& packets)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size_t n = 0;
        for (const Bytes& p : packets) {
            if (n++ % 16 == 0) {
                EXPECT_TRUE(Zolva::TestSupport::waitFor([&] { return udpReceiveQueue(m_port) < 64 * 1024; },
                                                        std::chrono::seconds(60), std::chrono::milliseconds(1)))
                    << "ffmpeg stopped reading";
            }
            ::sendto(m_socket, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        }
    }

    // Ends the session as a sender does: an RTCP BYE behind the last packet,
    // on the same port (the receiver takes RTCP there too, and one socket
    // keeps the order), after which ffmpeg writes out what it received and
    // ends by itself. Nothing waits for a quiet spell; SIGINT only ends an
    // ffmpeg that would hang.
    std::string finish()
    {
        if (m_pid <= 0)
            return m_out;
        // Version 2, one source, BYE (203), length 2 words after the first:
        // the source and a 3-byte reason.
        static const uint8_t bye[] = {0x81, 203, 0, 2, 0, 0, 0, 1, 3, 'e', 'n', 'd'};
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_socket, bye, sizeof bye, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        int status = 0;
        if (!Zolva::TestSupport::waitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                         std::chrono::seconds(120), std::chrono::milliseconds(20))) {
            ADD_FAILURE() << "ffmpeg did not end after the BYE";
            ::kill(m_pid, SIGINT);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        return m_out;
    }

private:
    int m_port;
    std::string m_out;
    pid_t m_pid = -1;
    int m_socket = -1;
};

// The frames through an RTP writer of maximum packet length `max`; the
// packets without their 2-byte length when the writer puts one in front.
std::vector<Bytes> packetsOf(const std::vector<MediaFrame>& frames, uint32_t max, bool lengthPrefixed,
                             uint32_t audioRate = 0, uint32_t payloadType = 96)
{
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    writer.SetOption("max_rtp_packet_length", max);
    writer.SetOption("rtp_payload_type", payloadType);
    writer.SetOption("rtp_audio_payload_type", 97);
    if (audioRate)
        writer.SetOption("rtp_audio_sample", audioRate);
    for (const MediaFrame& f : frames) {
        FrameInfoMap map = f.map;
        Bytes bytes = f.bytes;
        SGFrameInfo info{};
        info.frame_pointer = bytes.data();
        info.frame_size = int32_t(bytes.size());
        Zolva::StreamPackage::buildFrameInfo(map, info);
        EXPECT_EQ(writer.InputData(&info), 0);
        Zolva::StreamPackage::freeFrameInfo(info);
    }
    std::vector<Bytes> packets;
    for (const Bytes& piece : out.pieces) {
        EXPECT_LE(piece.size(), max);
        if (!lengthPrefixed) {
            packets.push_back(piece);
            continue;
        }
        EXPECT_EQ(size_t(piece[0] << 8 | piece[1]) + 2, piece.size());
        packets.emplace_back(piece.begin() + 2, piece.end());
    }
    return packets;
}

struct VideoCase {
    const char* codec;
    const char* rtpmap;  // behind the payload type
    const char* format;  // ffmpeg's raw output format
    bool lengthPrefixed;
    const char* codecOptions;
};

class RtpFfmpegVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(RtpFfmpegVideo, ReceiverDecodesTheSamePictures)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    const VideoCase& c = GetParam();
    MediaTools::TempDir dir;
    VideoInput input;
    input.codec = c.codec;
    input.frames = 26;
    input.bframes = std::string(c.codec) == "mjpeg" ? 0 : 2;
    input.codecOptions = c.codecOptions;
    const std::vector<MediaFrame> frames = videoFrames(dir.path(), input);
    ASSERT_GE(frames.size(), 25u);
    writeFile(dir.file("given"), joined(frames));
    const std::string expected = decodedMd5(dir.file("given"), c.format);
    ASSERT_FALSE(expected.empty());

    for (uint32_t max : {200u, 1000u, 1400u}) {
        SCOPED_TRACE(max);
        MediaTools::TempDir run;
        // ffmpeg learns a JPEG stream's size only from its pictures, too
        // late for a copy: the receiver decodes it to raw pictures instead.
        const bool decode = std::string(c.format) == "mjpeg";
        FfmpegRtpReceiver receiver(run.path(), std::string("video ") + c.rtpmap,
                                   decode ? "-fps_mode passthrough -f rawvideo" : std::string("-c copy -f ") + c.format);
        ASSERT_TRUE(receiver.ready());
        receiver.send(packetsOf(frames, max, c.lengthPrefixed, 0, uint32_t(atoi(c.rtpmap))));
        const std::string received = receiver.finish();
        const std::string got = decode ? "MD5=" + MediaTools::runCommand("md5sum < '" + received + "' | cut -c1-32")
                                       : decodedMd5(received, c.format) + "\n";
        EXPECT_EQ(got, expected + "\n") << MediaTools::runCommand("cat '" + run.file("ffmpeg.log") + "'");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RtpFfmpegVideo,
    ::testing::Values(
        VideoCase{"h264", "96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1", "h264", true, ""},
        VideoCase{"h265", "96\r\na=rtpmap:96 H265/90000", "hevc", false, ""},
        VideoCase{"mjpeg", "26", "mjpeg", false, "-huffman default -force_duplicated_matrix 1"}),
    [](const ::testing::TestParamInfo<VideoCase>& i) { return std::string(i.param.codec); });

TEST(RtpFfmpegAudio, AacReceiverDecodesTheSameSound)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> frames = aacFrames(dir.path(), 1.0);
    ASSERT_GT(frames.size(), 40u);
    writeFile(dir.file("given.aac"), joined(frames));
    const std::string expected = decodedAudioMd5(dir.file("given.aac"));
    ASSERT_FALSE(expected.empty());

    // AAC LC, 48 kHz, mono.
    FfmpegRtpReceiver receiver(dir.path(),
                               "audio 97\r\na=rtpmap:97 MPEG4-GENERIC/48000/1\r\n"
                               "a=fmtp:97 streamtype=5;profile-level-id=15;mode=AAC-hbr;sizelength=13;"
                               "indexlength=3;indexdeltalength=3;config=1188",
                               "-c copy -f adts");
    ASSERT_TRUE(receiver.ready());
    receiver.send(packetsOf(frames, 1000, true, 48000));
    EXPECT_EQ(decodedAudioMd5(receiver.finish()), expected)
        << MediaTools::runCommand("cat '" + dir.file("ffmpeg.log") + "'");
}

}  // namespace

} // namespace vl_test_RtpFfmpegTest
