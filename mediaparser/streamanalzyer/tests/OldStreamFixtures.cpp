#include "mediaparser/streamanalzyer/tests/OldStreamFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/MediaTools.h"

namespace OldStreams {

namespace {

void putLE(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

Bytes payloadOf(const Bytes& frame, int header)
{
    return Bytes(frame.begin() + header, frame.end());
}

} // namespace

EsStream makeEs(const std::string& dir, const std::string& codec, const std::string& size, int frames, int gop)
{
    EsStream es;
    const bool h264 = codec == "h264";
    const std::string path = dir + "/es." + (h264 ? "h264" : "m4v");
    int rc = 0;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " +
                               std::to_string(frames) + " -g " + std::to_string(gop) +
                               (h264 ? " -c:v libx264 -bf 0 -threads 1 -f h264 '" : " -c:v mpeg4 -flags +bitexact -bf 0 -threads 1 -f m4v '") +
                               path + "' 2>&1",
                           &rc);
    if (rc != 0)
        return es;
    const Bytes data = MediaTools::readFile(path);
    size_t expect = 0;
    for (const MediaTools::ProbeFrame& p : MediaTools::probeFrames(path)) {
        // The pictures must tile the stream.
        if (p.pos < 0 || size_t(p.pos) != expect || size_t(p.pos) + size_t(p.size) > data.size())
            return EsStream();
        EsFrame f;
        f.bytes.assign(data.begin() + p.pos, data.begin() + p.pos + p.size);
        f.key = p.key;
        es.frames.push_back(std::move(f));
        es.width = p.width;
        es.height = p.height;
        expect = size_t(p.pos) + size_t(p.size);
    }
    if (expect != data.size())
        return EsStream();
    return es;
}

Bytes audioFrame(int header, size_t payload, uint8_t seed, uint8_t encodeType, uint8_t rateIndex)
{
    Bytes b = {0, 0, 1, 0xF0, encodeType, rateIndex};
    putLE(b, payload, 2);
    b.resize(size_t(header), 0xEE);
    for (size_t i = 0; i < payload; ++i)
        b.push_back(uint8_t(seed + i * 7));
    return b;
}

uint32_t packTime(int year, int month, int day, int hour, int minute, int second)
{
    return uint32_t(year - 2000) << 26 | uint32_t(month) << 22 | uint32_t(day) << 17 | uint32_t(hour) << 12 |
           uint32_t(minute) << 6 | uint32_t(second);
}

Bytes newVideo(int variant, bool key, bool h264, const Bytes& payload, const NewKey& head)
{
    // Which of the pair carries the full header depends on the variant.
    const bool fbfd = variant == 192 ? !key : key;
    const uint8_t code = h264 ? (fbfd ? 0xFD : 0xFC) : (fbfd ? 0xFB : 0xFA);
    Bytes b = {0, 0, 1, code};
    if (key) {
        b.push_back(head.mediaFlag);
        b.push_back(head.rateByte);
        b.push_back(head.width8);
        b.push_back(head.height8);
        putLE(b, head.packed, 4);
        putLE(b, payload.size(), 3);
        b.resize(variant == 193 ? 20 : 16, 0xEE);
    } else {
        putLE(b, payload.size(), 3);
        b.resize(variant == 193 ? 12 : 8, 0xEE);
    }
    append(b, payload);
    return b;
}

Bytes zvptVideo(const Bytes& payload, uint32_t length)
{
    Bytes b = {'Z', 'V', 'P', 'T'};
    putLE(b, length, 4);
    append(b, payload);
    return b;
}

Bytes hbBlock(const uint8_t* payload, uint32_t number, int width, int height, int rate, uint32_t seconds)
{
    Bytes b = {0, 0, 1, 0xF2, 0xEE, uint8_t(rate << 3)};
    putLE(b, uint32_t(width / 16) << 3 | uint32_t(height / 16) << 9, 2);
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(seconds >> (8 * i)));
    putLE(b, number, 4);
    b.insert(b.end(), payload, payload + 1024);
    return b;
}

namespace {

// Three audio frames in front; the pictures; an audio frame behind every
// other picture; a last audio frame.
template <class Picture>
void interleave(Fixture& f, const EsStream& es, int header, Picture picture)
{
    for (uint8_t k = 0; k < 3; ++k) {
        const Bytes a = audioFrame(header, 40 + 10 * k, k);
        f.leadingAudio.push_back(payloadOf(a, header));
        append(f.stream, a);
    }
    for (size_t k = 0; k < es.frames.size(); ++k) {
        append(f.stream, picture(es.frames[k]));
        if (k % 2 == 1) {
            const Bytes a = audioFrame(header, 32 + k, uint8_t(100 + k));
            f.laterAudio.push_back(payloadOf(a, header));
            append(f.stream, a);
        }
    }
    append(f.stream, audioFrame(header, 24, 0x55));
    f.video = es.frames;
    f.width = es.width;
    f.height = es.height;
}

} // namespace

Fixture newFixture(int variant, const EsStream& es, bool h264)
{
    Fixture f;
    f.name = std::string("NEW ") + std::to_string(variant) + (h264 ? " H.264" : " MPEG-4");
    f.type = variant;
    f.innerStreamType = 4;
    NewKey head;
    head.width8 = uint8_t(es.width / 8);
    head.height8 = uint8_t(es.height / 8);
    head.packed = packTime(2018, 3, 2, 10, 0, 0);
    interleave(f, es, 8, [&](const EsFrame& p) { return newVideo(variant, p.key, h264, p.bytes, head); });
    return f;
}

Fixture zvptFixture(const EsStream& es)
{
    Fixture f;
    f.name = "ZVPT";
    f.type = 3;
    f.innerStreamType = 3;
    f.innerAudioStreamType = 6;
    interleave(f, es, 8, [](const EsFrame& p) { return zvptVideo(p.bytes); });
    return f;
}

Fixture hbFixture(const EsStream& es)
{
    Fixture f;
    f.name = "HB";
    f.type = 5;
    f.innerStreamType = 5;
    f.innerAudioStreamType = 5;
    f.audioHeader = 16;
    Bytes mpeg4;
    for (const EsFrame& p : es.frames)
        append(mpeg4, p.bytes);
    // Ends the last picture for the inner reader.
    append(mpeg4, {0, 0, 1, 0xB0});
    mpeg4.resize((mpeg4.size() + 1023) / 1024 * 1024, 0);
    for (uint8_t k = 0; k < 3; ++k) {
        const Bytes a = audioFrame(16, 40 + 10 * k, k);
        f.leadingAudio.push_back(payloadOf(a, 16));
        append(f.stream, a);
    }
    for (size_t b = 0; b * 1024 < mpeg4.size(); ++b) {
        append(f.stream, hbBlock(mpeg4.data() + b * 1024, uint32_t(b + 1), es.width, es.height, 25,
                                 1520000000u + uint32_t(b / 25)));
        if (b % 3 == 2) {
            const Bytes a = audioFrame(16, 20 + b, uint8_t(b));
            f.laterAudio.push_back(payloadOf(a, 16));
            append(f.stream, a);
        }
    }
    append(f.stream, audioFrame(16, 24, 0x55));
    f.video = es.frames;
    f.width = es.width;
    f.height = es.height;
    return f;
}

std::vector<const ReaderTest::Frame*> ofType(const std::vector<ReaderTest::Frame>& frames, int32_t type)
{
    std::vector<const ReaderTest::Frame*> out;
    for (const ReaderTest::Frame& f : frames) {
        if (f.info.frametype == type)
            out.push_back(&f);
    }
    return out;
}

void expectFixtureFrames(const Fixture& f, const std::vector<ReaderTest::Frame>& frames)
{
    const auto video = ofType(frames, 1);
    ASSERT_EQ(video.size(), f.video.size());
    for (size_t k = 0; k < video.size(); ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        const auto& i = video[k]->info;
        EXPECT_TRUE(video[k]->body == f.video[k].bytes);
        EXPECT_EQ(i.framesubtype, f.video[k].key ? 0 : 1);
        EXPECT_EQ(i.streamtype, f.innerStreamType);
        EXPECT_EQ(i.width, f.width);
        EXPECT_EQ(i.height, f.height);
        EXPECT_EQ(i.rate, 25);
        EXPECT_EQ(i.valid, 0);
    }
    const auto audio = ofType(frames, 2);
    ASSERT_EQ(audio.size(), f.leadingAudio.size() + f.laterAudio.size());
    for (size_t k = 0; k < audio.size(); ++k) {
        SCOPED_TRACE("audio " + std::to_string(k));
        const auto& i = audio[k]->info;
        const bool leading = k < f.leadingAudio.size();
        if (leading) {
            // Passed on before the inner reader existed, and first of all.
            EXPECT_EQ(audio[k], &frames[k]);
            EXPECT_EQ(i.frameseq, int(k + 1));
            EXPECT_EQ(i.streamtype, f.audioHeader == 8 ? 4 : 5);
        } else {
            EXPECT_EQ(i.streamtype, f.innerAudioStreamType);
        }
        EXPECT_TRUE(audio[k]->body ==
                    (leading ? f.leadingAudio[k] : f.laterAudio[k - f.leadingAudio.size()]));
        EXPECT_EQ(i.samplespersec, 4000);
        EXPECT_EQ(i.encodetype, 14);
        EXPECT_EQ(i.valid, 0);
    }
}

std::vector<std::string> describe(const std::vector<ReaderTest::Frame>& frames)
{
    std::vector<std::string> out;
    for (const ReaderTest::Frame& f : frames) {
        const auto& i = f.info;
        std::ostringstream s;
        s << i.frametype << ' ' << i.framesubtype << ' ' << i.encodetype << ' ' << i.streamtype << ' '
          << i.framedatalen << ' ' << i.framebodylen << ' ' << i.year << '-' << i.month << '-' << i.day << ' '
          << i.hour << ':' << i.minute << ':' << i.second << '.' << i.millisecond << ' ' << i.timestamp << ' '
          << i.frameseq << ' ' << i.rate << ' ' << i.width << 'x' << i.height << ' ' << i.deinterlace << ' '
          << i.mediaflag << ' ' << i.samplespersec << ' ' << i.bitspersample << ' ' << i.channels << ' '
          << i.valid << " |";
        for (uint8_t b : f.bytes)
            s << ' ' << int(b);
        s << " | header " << (i.bodyptr && i.frameptr ? i.bodyptr - i.frameptr : -1);
        out.push_back(s.str());
    }
    return out;
}

} // namespace OldStreams
