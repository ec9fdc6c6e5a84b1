// A reader of ISO base media box trees for the MP4 writer's tests, written
// from the file format, not from the writer: it walks the boxes of a file,
// descends into the containers and the sample entries, and finds boxes by
// path. A tree that does not add up fails the calling test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Mp4Walk {

using Bytes = std::vector<uint8_t>;

inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

struct Box {
    std::string type;
    size_t offset = 0;
    uint64_t size = 0;
    size_t header = 8;  // 16 with a 64-bit size
    std::vector<Box> children;

    size_t contentOffset() const { return offset + header; }
    size_t contentSize() const { return size_t(size) - header; }
    Bytes content(const Bytes& file) const
    {
        return Bytes(file.begin() + long(contentOffset()), file.begin() + long(offset + size));
    }
};

// Where the child boxes of a box begin in its content; -1 for a leaf.
inline long childStart(const std::string& type, const uint8_t* content, size_t size)
{
    static const char* const kContainers[] = {"moov", "trak", "mdia", "minf", "dinf", "stbl", "wave"};
    for (const char* c : kContainers) {
        if (type == c) {
            return 0;
        }
    }
    if (type == "stsd" || type == "dref") {
        return 8;
    }
    if (type == "avc1" || type == "hev1" || type == "mp4v" || type == "jpeg") {
        return 78;
    }
    if (type == "mp4a") {
        if (size <= 4) {
            return -1;  // the inner entry of `wave`
        }
        return size >= 10 && be16(content + 8) == 1 ? 44 : 28;
    }
    return -1;
}

inline std::vector<Box> walk(const Bytes& f, size_t begin, size_t end)
{
    std::vector<Box> boxes;
    size_t p = begin;
    while (p < end) {
        if (end - p < 8) {
            ADD_FAILURE() << "box header cut at " << p;
            break;
        }
        Box b;
        b.offset = p;
        b.size = be32(&f[p]);
        b.type.assign(reinterpret_cast<const char*>(&f[p + 4]), 4);
        if (b.size == 1) {
            if (end - p < 16) {
                ADD_FAILURE() << "64-bit size cut at " << p;
                break;
            }
            b.size = be64(&f[p + 8]);
            b.header = 16;
        }
        if (b.size < b.header || b.size > end - p) {
            ADD_FAILURE() << "box '" << b.type << "' at " << p << " of size " << b.size << " leaves its parent";
            break;
        }
        const long start = childStart(b.type, &f[b.contentOffset()], b.contentSize());
        if (start >= 0 && size_t(start) <= b.contentSize()) {
            b.children = walk(f, b.contentOffset() + size_t(start), size_t(b.offset + b.size));
        }
        boxes.push_back(b);
        p += size_t(b.size);
    }
    return boxes;
}

inline std::vector<Box> walk(const Bytes& f)
{
    return walk(f, 0, f.size());
}

// Every box on a path such as "moov/trak/mdia/hdlr".
inline std::vector<const Box*> findAll(const std::vector<Box>& boxes, const std::string& path)
{
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    std::vector<const Box*> found;
    for (const Box& b : boxes) {
        if (b.type != head) {
            continue;
        }
        if (slash == std::string::npos) {
            found.push_back(&b);
        } else {
            for (const Box* c : findAll(b.children, path.substr(slash + 1))) {
                found.push_back(c);
            }
        }
    }
    return found;
}

// The box on the path under the track with that handler ("vide", "soun").
inline const Box* trackBox(const Bytes& f, const std::vector<Box>& top, const std::string& handler,
                           const std::string& path)
{
    for (const Box* trak : findAll(top, "moov/trak")) {
        std::vector<const Box*> hdlr = findAll(trak->children, "mdia/hdlr");
        if (hdlr.size() == 1 && hdlr[0]->contentSize() >= 12 &&
            std::string(reinterpret_cast<const char*>(&f[hdlr[0]->contentOffset() + 8]), 4) == handler) {
            std::vector<const Box*> found = findAll(trak->children, path);
            return found.empty() ? nullptr : found[0];
        }
    }
    return nullptr;
}

// The 32-bit words of a full box's table after its version/flags word
// (entry counts included).
inline std::vector<uint32_t> words(const Bytes& f, const Box* b)
{
    std::vector<uint32_t> w;
    if (!b) {
        return w;
    }
    for (size_t p = b->contentOffset() + 4; p + 4 <= b->offset + b->size; p += 4) {
        w.push_back(be32(&f[p]));
    }
    return w;
}

// Chunk offsets of a track from `stco` or `co64`.
inline std::vector<uint64_t> chunkOffsets(const Bytes& f, const std::vector<Box>& top, const std::string& handler)
{
    std::vector<uint64_t> offsets;
    if (const Box* stco = trackBox(f, top, handler, "mdia/minf/stbl/stco")) {
        for (uint32_t i = 0; i < be32(&f[stco->contentOffset() + 4]); ++i) {
            offsets.push_back(be32(&f[stco->contentOffset() + 8 + 4 * i]));
        }
    } else if (const Box* co64 = trackBox(f, top, handler, "mdia/minf/stbl/co64")) {
        for (uint32_t i = 0; i < be32(&f[co64->contentOffset() + 4]); ++i) {
            offsets.push_back(be64(&f[co64->contentOffset() + 8 + 8 * i]));
        }
    }
    return offsets;
}

}  // namespace Mp4Walk
