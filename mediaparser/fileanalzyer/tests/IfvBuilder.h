// IFV files laid out as the format has them (header objects, two index
// objects, the pictures) around an H.264 stream made by ffmpeg, for the
// IFV analyzer and file parser tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"

namespace IfvTest {

using FileTest::Bytes;
using FileTest::putLE;

const uint8_t kGuids[5][16] = {
    {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65},
    {0x41, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6},
    {0xE3, 0xCB, 0x1A, 0x4B, 0x0B, 0x10, 0xD0, 0x11, 0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6},
    {0x20, 0xDB, 0xFE, 0x4C, 0xF6, 0x75, 0xCF, 0x11, 0x9C, 0x0F, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB},
    {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45, 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8},
};
constexpr uint32_t kDivisor = 10;

struct Picture {
    Bytes bytes;
    bool key;
};

struct IfvFile {
    Bytes bytes;
    std::vector<int64_t> offsets;
    size_t secondIndex = 0; // the second index object
    int64_t mediaStart = 0;
};

inline Bytes object(int guid, uint32_t size, size_t length)
{
    Bytes o(kGuids[guid], kGuids[guid] + 16);
    putLE(o, size, 4);
    o.resize(length, 0);
    return o;
}

inline void setLE32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Header objects, an index object with the first 30 entries and one with
// the rest, then the pictures; the end position is the start of the last
// index object.
inline IfvFile buildIfv(const std::vector<Picture>& pictures)
{
    IfvFile f;
    Bytes fileObject = object(0, 68, 68);
    Bytes video = object(1, 56, 56);
    setLE32(video, 20, kDivisor);
    std::memcpy(video.data() + 36, "H264", 4);
    Bytes audio = object(2, 48, 48);
    std::memcpy(audio.data() + 32, "PCMA", 4);
    Bytes fourth = object(3, 28, 28);

    const size_t n = pictures.size();
    const size_t first = std::min<size_t>(30, n);
    const int64_t headers = 68 + 56 + 48 + 28;
    const int64_t firstIndex = headers;
    f.secondIndex = size_t(firstIndex) + 48 + first * 28;
    f.mediaStart = int64_t(f.secondIndex + 48 + (n - first) * 28);
    int64_t at = f.mediaStart;
    for (const Picture& p : pictures) {
        f.offsets.push_back(at);
        at += int64_t(p.bytes.size());
    }
    setLE32(fileObject, 60, uint32_t(f.secondIndex));

    auto index = [&](size_t from, size_t to) {
        Bytes o = object(4, uint32_t(48 + (to - from) * 28), 48);
        setLE32(o, 28, uint32_t(to - from));
        for (size_t k = from; k < to; ++k) {
            putLE(o, uint64_t(f.offsets[k]), 4);
            putLE(o, pictures[k].bytes.size(), 4);
            putLE(o, k * 40 * kDivisor, 4);
            putLE(o, 0, 8);
            putLE(o, pictures[k].key ? 3 : 1, 4);
            putLE(o, 0, 4);
        }
        return o;
    };
    for (const Bytes* b : {&fileObject, &video, &audio, &fourth})
        f.bytes.insert(f.bytes.end(), b->begin(), b->end());
    Bytes i1 = index(0, first);
    Bytes i2 = index(first, n);
    f.bytes.insert(f.bytes.end(), i1.begin(), i1.end());
    f.bytes.insert(f.bytes.end(), i2.begin(), i2.end());
    for (const Picture& p : pictures)
        f.bytes.insert(f.bytes.end(), p.bytes.begin(), p.bytes.end());
    return f;
}

// The pictures of a 50-frame H.264 stream (two key frames); empty when
// ffmpeg is missing.
inline std::vector<Picture> makePictures()
{
    std::vector<Picture> pictures;
    MediaTools::TempDir dir;
    const std::string es = dir.file("v.h264");
    if (!FileTest::ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 -c:v libx264 -g 25 -bf 0 -f h264",
                          es))
        return pictures;
    const Bytes data = MediaTools::readFile(es);
    for (const MediaTools::Unit& u : MediaTools::splitAnnexB(data, false)) {
        Picture p{Bytes(data.begin() + long(u.offset), data.begin() + long(u.offset + u.length)), false};
        for (size_t i = 0; i + 4 < p.bytes.size(); ++i)
            if (p.bytes[i] == 0 && p.bytes[i + 1] == 0 && p.bytes[i + 2] == 1 && (p.bytes[i + 3] & 0x1F) == 5)
                p.key = true;
        pictures.push_back(std::move(p));
    }
    return pictures;
}

} // namespace IfvTest
