// Reads an ISO media file into a tree of boxes and writes it back, so tests
// can patch a real file (rename a table, widen offsets, change a header
// version) and build tracks by hand. Containers are the boxes whose
// children the tests reach; every other box keeps its payload as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mediaparser/tests/FileAnalyzerHarness.h"

namespace Mp4Test {

using FileTest::Bytes;

struct Box {
    std::string type;
    Bytes payload; // leaves only
    std::vector<Box> children;
    bool container = false;
};

inline bool isContainer(const std::string& t)
{
    return t == "moov" || t == "trak" || t == "mdia" || t == "minf" || t == "stbl" || t == "edts" || t == "dinf";
}

inline uint64_t be(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

inline std::vector<Box> parseBoxes(const uint8_t* p, size_t n)
{
    std::vector<Box> boxes;
    size_t at = 0;
    while (n - at >= 8) {
        uint64_t size = be(p + at, 4);
        size_t header = 8;
        if (size == 1) {
            size = be(p + at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = n - at;
        }
        if (size < header || size > n - at)
            break;
        Box b;
        b.type.assign(reinterpret_cast<const char*>(p + at + 4), 4);
        b.container = isContainer(b.type);
        if (b.container)
            b.children = parseBoxes(p + at + header, size_t(size) - header);
        else
            b.payload.assign(p + at + header, p + at + size);
        boxes.push_back(std::move(b));
        at += size_t(size);
    }
    return boxes;
}

inline Bytes serialize(const std::vector<Box>& boxes)
{
    Bytes out;
    for (const Box& b : boxes) {
        Bytes body = b.container ? serialize(b.children) : b.payload;
        FileTest::putBE(out, body.size() + 8, 4);
        out.insert(out.end(), b.type.begin(), b.type.end());
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

inline Box leaf(const std::string& type, const Bytes& payload)
{
    Box b;
    b.type = type;
    b.payload = payload;
    return b;
}

inline Box container(const std::string& type, std::vector<Box> children)
{
    Box b;
    b.type = type;
    b.container = true;
    b.children = std::move(children);
    return b;
}

// Calls `fn` on every box of that type, depth first.
inline void forEach(std::vector<Box>& boxes, const std::string& type, const std::function<void(Box&)>& fn)
{
    for (Box& b : boxes) {
        if (b.type == type)
            fn(b);
        forEach(b.children, type, fn);
    }
}

} // namespace Mp4Test
