// Garbage, damaged and truncated input through the analyzer with every
// reader and with detection: nothing crashes, hangs or reads outside its
// buffers (the sanitizer build checks the last), and every delivered frame
// lies inside the bytes it points to.
#include <gtest/gtest.h>

#include <random>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/streamanalzyer/zvoldstream/HBStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/NewStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVPTStream.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"

namespace vl_test_GarbageInputTest {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;

namespace {

// Random bytes seasoned with the patterns the readers look for.
Bytes seasoned(std::mt19937& rng, size_t size)
{
    static const Bytes kPatterns[] = {
        {0, 0, 0, 1, 0x67}, {0, 0, 1, 0x65, 0x88}, {0, 0, 1, 0x41, 0x9A}, {0, 0, 1, 0x06},
        {0, 0, 1, 0x40, 0x01}, {0, 0, 1, 0x42, 0x01}, {0, 0, 1, 0x26, 0x01}, {0, 0, 1, 0xB3},
        {0, 0, 1, 0x00}, {0, 0, 1, 0xB8}, {0, 0, 1, 0xB5}, {0, 0, 1, 0xB6}, {0, 0, 1, 0xB0},
        {0, 0, 1, 0xF0, 0x10, 0x08}, {0, 0, 1, 0x20, 0x00, 0xC8, 0x88}, {0, 0, 1, 0xB2}, {0, 0, 1, 0xB3}, {'Z', 'V', 'A', 'V'}, {'z', 'v', 'a', 'v'},
        {'Z', 'L', 'A', 'V'}, {'z', 'l', 'a', 'v'}, {0, 0, 1, 0xBA}, {0x47}, {'R', 'I', 'F', 'F'},
        {0xFF, 0xFF, 0xFF, 0xFF}, {0x80}, {0x9C, 0xFF}, {0x99, 0xFF, 0xFF},
        // SVAC sequence header and slices; FLV tags (AVC, AAC) and header.
        {0, 0, 1, 0x1C}, {0, 0, 1, 0x08, 0x80}, {0, 0, 1, 0x04, 0x40},
        {0x09, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0x17, 0x01}, {0x09, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x17, 0x00},
        {0x08, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0xAF, 0x01}, {0, 0, 0, 0x20}, {'F', 'L', 'V', 1},
        // AVI chunk ids with sizes, lists and indexes.
        {'0', '0', 'd', 'c', 0x10, 0, 0, 0}, {'0', '1', 'w', 'b', 0x08, 0, 0, 0}, {'0', '0', 'd', 'b', 0xF0, 0xFF, 0xFF, 0xFF},
        {'L', 'I', 'S', 'T', 0x40, 0, 0, 0, 'h', 'd', 'r', 'l'}, {'s', 't', 'r', 'h'}, {'v', 'i', 'd', 's'},
        {'a', 'u', 'd', 's'}, {'i', 'd', 'x', '1'}, {'i', 'n', 'd', 'x'}, {'J', 'U', 'N', 'K', 0x20, 0, 0, 0},
        {'i', 'x', '0', '0'}, {'A', 'V', 'I', ' '},
        // RealMedia chunks and packets, WAV data, DVD packets.
        {'.', 'R', 'M', 'F', 0, 0, 0, 0x12, 0, 1}, {'M', 'D', 'P', 'R', 0, 0, 0, 0x60, 0, 0}, {'D', 'A', 'T', 'A'},
        {'C', 'O', 'N', 'T', 0, 0x10, 0, 0}, {0, 0, 0x10, 0, 0, 0}, {0, 0, 0x02, 0, 0, 1}, {0x2E, 0x72, 0x61, 0xFD, 0, 4},
        {'d', 'a', 't', 'a'}, {0, 0, 1, 0xC0, 0x07, 0xEC}, {0, 0, 1, 0xE0, 0x07, 0xEC}, {0, 0, 1, 0xBE, 0x07, 0x00},
        // Older private streams: audio, data and video headers, HB blocks;
        // ZVPS packs, maps and packets.
        {0, 0, 1, 0xF0, 14, 1, 0x20, 0}, {0, 0, 1, 0xF1, 4}, {0, 0, 1, 0xFD, 0, 0x19, 22, 18},
        {0, 0, 1, 0xFA, 0x40, 0, 0}, {0, 0, 1, 0xFC}, {0, 0, 1, 0xFB}, {'Z', 'V', 'P', 'T', 0x40, 0, 0, 0},
        {0, 0, 1, 0xF2, 0, 0xC8, 0x58, 0x12}, {0, 0, 1, 0xBC, 0, 0x40}, {0, 0, 1, 0xE0, 0, 0x20, 0x80, 0x80, 5},
        {0, 0, 1, 0xC0, 0xFF, 0xF0}, {'Z', 'V', 'E', 'S'},
        // The other vendors' file headers, groups, blocks and frame marks.
        {'I', 'M', 'K', 'H'}, {'4', 'H', 'K', 'H'}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 2, 0x10, 0, 0},
        {0x03, 0x10, 0, 0, 0, 0, 0, 0}, {0x01, 0x10, 0, 0, 0, 0, 0, 0}, {'N', 'W', 'J', 'K', 8, 0, 0, 0, 0, 25, 0, 0x40},
        {'N', 'W', 'J', 'K', 4, 0, 0, 0, 0, 25, 0, 0x62}, {'n', 'w', 'j', 'k'},
        // Fixed-header, searched-end, packet and block vendor formats.
        {0x00, 0x0D, 0x53, 0x54, 0x10, 0, 0, 0}, {0x10, 0x00, 0x09, 0x02, 0x08, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0},
        {'0', '0', 'd', 'c', 0x20, 0, 0, 0}, {0, 0, 0, 2}, {0, 1, 0xA0, 0}, {0, 0, 1, 0xC6}, {0, 0, 1, 0xC7, 1},
        {0, 0, 1, 0x0B, 0x40, 0, 0, 0}, {'L', 'A', 'U', 'N', 'C', 'H'}, {'J', 'V', 'S', 0}, {'S', 'K', 'I', 'P'},
        {'0', '1', 'd', 'c'}, {'0', '3', 'w', 'b'}, {0x57, 0x13, 0, 0}, {0x55, 0xAA, 0xAA, 0x55},
        {'D', 'A', 'L', 'I', '2', '6', '4'}, {'D', 'A', 'L', 'I', 'M', 'P', '4'}, {'K', 'A', 'E', 'R'},
        {0, 0, 0, 0, 0, 0, 0, 0, 5, 0x85, 8, 0, 0, 0, 0, 1}, {'F', 'G', 'G', 'F'}, {'h', 'k', 'h', '4'},
    };
    Bytes out;
    std::uniform_int_distribution<int> byte(0, 255), pick(0, int(std::size(kPatterns)) - 1), coin(0, 3);
    while (out.size() < size) {
        if (coin(rng) == 0) {
            const Bytes& p = kPatterns[size_t(pick(rng))];
            out.insert(out.end(), p.begin(), p.end());
        } else {
            out.push_back(uint8_t(byte(rng)));
        }
    }
    out.resize(size);
    return out;
}

// A plausible ZVAV frame whose bytes are then damaged.
Bytes damagedZvav(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255), len(0, 300), extLen(0, 64);
    const int ext = extLen(rng);
    const int body = len(rng);
    const uint32_t total = uint32_t(24 + ext + body + 8);
    Bytes f = {'Z', 'V', 'A', 'V', uint8_t(0xF0 + byte(rng) % 16), uint8_t(byte(rng) % 24), 1, 0};
    for (int i = 0; i < 4; ++i)
        f.push_back(uint8_t(byte(rng)));
    for (int i = 0; i < 4; ++i)
        f.push_back(uint8_t(total >> (8 * i)));
    for (int i = 0; i < 6; ++i)
        f.push_back(uint8_t(byte(rng)));
    f.push_back(uint8_t(ext));
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = uint8_t(sum + b);
    f.push_back(sum);
    for (int i = 0; i < ext; ++i)
        f.push_back(uint8_t(i % 4 == 0 ? 0x80 + byte(rng) % 0x40 : byte(rng)));
    for (int i = 0; i < body; ++i)
        f.push_back(uint8_t(byte(rng)));
    f.insert(f.end(), {'z', 'v', 'a', 'v'});
    for (int i = 0; i < 4; ++i)
        f.push_back(uint8_t(total >> (8 * i)));
    // A few bytes of the extension area and body damaged.
    for (int k = 0; k < 2 && f.size() > 24; ++k)
        f[24 + size_t(byte(rng)) % (f.size() - 24)] = uint8_t(byte(rng));
    return f;
}

void run(CStreamAnalyzer& a, const Bytes& data, std::mt19937& rng)
{
    std::uniform_int_distribution<int> piece(1, 3000);
    size_t off = 0;
    while (off < data.size()) {
        const size_t n = std::min(data.size() - off, size_t(piece(rng)));
        const uint8_t* begin = data.data() + off;
        a.input(begin, int(n));
        SP_FRAME_INFO info{};
        SP_FRAME_INFO_EX ex{};
        while (a.pop(&info, &ex) == 0) {
            ASSERT_GE(info.framedatalen, 0);
            if (info.frameptr && info.bodyptr) {
                ASSERT_GE(info.bodyptr, info.frameptr);
                ASSERT_GE(info.framebodylen, 0);
                // Some readers carry a converted body behind the vendor
                // frame, in the same copy; any other body lies inside it.
                if (info.bodyptr != info.frameptr + info.framedatalen) {
                    ASSERT_LE(info.bodyptr + info.framebodylen, info.frameptr + info.framedatalen);
                }
                // Touch every byte so the sanitizer sees a bad range.
                volatile uint8_t x = 0;
                for (int i = 0; i < info.framedatalen; ++i)
                    x = uint8_t(x ^ info.frameptr[i]);
                for (int i = 0; i < info.framebodylen; ++i)
                    x = uint8_t(x ^ info.bodyptr[i]);
            }
            info = SP_FRAME_INFO{};
        }
        off += n;
    }
}

} // namespace

TEST(GarbageInput, EveryReaderSurvivesSeasonedNoise)
{
    std::mt19937 rng(20240601);
    for (int32_t type : {0, 1, 7, 8, 12, 14, 17, 18, 21, 22, 23, 25, 26, 28, 30, 31, 129, 130, 131, 132, 133, 134, 135, 137, 138, 139, 142, 143, 144, 145, 146, 147, 148, 149, 150, 152, 153, 154, 194}) {
        SCOPED_TRACE(type);
        for (int round = 0; round < 6; ++round) {
            CStreamAnalyzer a;
            a.prepare(type);
            const uint8_t key[16] = {9};
            a.setKey(1, key, 16);
            run(a, seasoned(rng, 200000), rng);
        }
    }
}

TEST(GarbageInput, DamagedZvavFrames)
{
    std::mt19937 rng(77);
    for (int32_t type : {8, 150, 0}) {
        CStreamAnalyzer a;
        a.prepare(type);
        const uint8_t key[16] = {1};
        a.setKey(1, key, 16);
        Bytes stream;
        for (int k = 0; k < 3000; ++k) {
            Bytes f = damagedZvav(rng);
            if (type == 150) {
                f[1] = 'L';
            }
            stream.insert(stream.end(), f.begin(), f.end());
        }
        run(a, stream, rng);
    }
}

TEST(GarbageInput, TruncatedAndEmptyPieces)
{
    std::mt19937 rng(5);
    for (int32_t type : {0, 1, 7, 8, 12, 14, 17, 18, 21, 22, 23, 25, 26, 28, 30, 31, 129, 130, 131, 132, 133, 134, 135, 137, 138, 139, 142, 143, 144, 145, 146, 147, 148, 149, 150, 152, 153, 154, 194}) {
        CStreamAnalyzer a;
        a.prepare(type);
        const uint8_t one = 0;
        for (int k = 0; k < 50; ++k) {
            a.input(&one, 0);
            a.input(&one, 1);
        }
        EXPECT_EQ(a.input(nullptr, 5), kSPNoMemory);
        const Bytes data = seasoned(rng, 5000);
        for (size_t n = 0; n < 64; ++n)
            a.input(data.data(), int(n));
        a.reset();
        run(a, data, rng);
        EXPECT_EQ(a.releaseReader(), 0);
    }
}

TEST(GarbageInput, ReadersWithoutAStreamTypeOfTheirOwn)
{
    // Readers that the analyzer reaches only through another one, or that
    // serve the file analyzers: driven directly, to the end of input.
    std::mt19937 rng(194);
    std::uniform_int_distribution<size_t> piece(1, 5000);
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        for (int round = 0; round < 4; ++round) {
            IStreamAnalzyer* reader = nullptr;
            if (kind == 0)
                reader = new CZVPSStream();
            else if (kind == 1)
                reader = new CZVPTStream();
            else if (kind == 2)
                reader = new CHBStream();
            else
                reader = new CNewStream(kind == 3 ? 4 : kind == 4 ? 192 : 193);
            ASSERT_EQ(reader->Init(), 0);
            ReaderTest::Driver d(reader);
            const Bytes data = seasoned(rng, 150000);
            for (size_t off = 0; off < data.size();) {
                const size_t n = std::min(data.size() - off, piece(rng));
                d.feed(data.data() + off, n);
                off += n;
            }
            d.flush();
            for (const ReaderTest::Frame& f : d.sink.frames) {
                ASSERT_GE(f.info.framedatalen, 0);
                if (f.info.bodyptr && f.info.frameptr) {
                    ASSERT_GE(f.info.bodyptr, f.info.frameptr);
                    ASSERT_LE(f.info.bodyptr + f.info.framebodylen, f.info.frameptr + f.info.framedatalen);
                }
            }
        }
    }
}

} // namespace vl_test_GarbageInputTest
