// CMoovBox: the parsed movie box of an MP4, MOV or 3GP file: the movie
// header, at most one video and one audio track, and the frame order table
// that gives every frame its index number (frames of both tracks in decode
// time order, video first on equal times).
//
// The indexing thread builds it (Init, then GetNextFrame per frame) and
// publishes each frame once it is complete; any thread may then ask for
// published frames (GetFrameByIndex, PublishedCount).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "mediaparser/fileanalzyer/IndexList.h"
#include "mediaparser/fileanalzyer/mp4/GrowingTable.h"

namespace Zolva {
namespace StreamParser {

class CTrackBox;

class CMoovBox {
public:
    CMoovBox();
    ~CMoovBox();
    CMoovBox(const CMoovBox&) = delete;
    CMoovBox& operator=(const CMoovBox&) = delete;

    // The bytes consumed, 0 when the box is no usable movie box. Tracks
    // whose samples could not fit a file of `fileSize` bytes stay empty.
    int64_t Init(const uint8_t* data, int64_t length, int64_t fileSize);
    // The next frame in decode order, appended to the frame order table
    // (not yet published). 0; 6 when no track has one; 13 out of memory.
    int GetNextFrame(FILE_INDEX_INFO* frame);
    // -1 when the tracks hold no frame.
    int GetFileInfo(SP_FILE_INFO* info) const;
    // Kind 0 video, 1 audio; -1 without such a track.
    int GetCodecInfo(int kind, const uint8_t** data, int* length) const;
    // Frame n (0-based) of the published ones, as its track's sample table
    // has it; -1 for another number.
    int GetFrameByIndex(int64_t n, FILE_INDEX_INFO* frame) const;
    // The prefix length and what the bytes told of the last frame taken.
    void SetFrameDetails(const FILE_INDEX_INFO& frame, int32_t prefix);
    int32_t PrefixLength(int64_t n) const;
    // Frames 0 to n - 1 become readable.
    void Publish(int64_t n) { m_published.store(n, std::memory_order_release); }
    int64_t PublishedCount() const { return m_published.load(std::memory_order_acquire); }
    int64_t TotalFrameCount() const { return m_totalFrames; }
    uint32_t CreationTime() const { return uint32_t(m_creationTime); }

private:
    struct Order {
        uint8_t kind; // 1 video, 2 audio
        uint32_t sequence;
    };

    int64_t ParseMvhd(const uint8_t* box, int64_t length);
    int64_t ParseTracks(const uint8_t* data, int64_t length, int64_t fileSize);
    const CTrackBox* trackOf(const Order& o) const;

    // Movie header.
    uint8_t m_version = 0;
    uint64_t m_creationTime = 0;
    uint32_t m_timeScale = 0;
    uint64_t m_duration = 0;
    uint32_t m_nextTrackId = 0;

    int64_t m_trackCount = 0;
    int64_t m_totalFrames = 0;
    std::unique_ptr<CTrackBox> m_video;
    std::unique_ptr<CTrackBox> m_audio;
    // Written by the indexing thread only below m_written, growing with
    // it; entries never move, so readers of published entries see them in
    // place.
    CGrowingTable<Order> m_order;
    bool m_orderSized = false;
    int64_t m_written = 0;
    std::atomic<int64_t> m_published{0};
};

} // namespace StreamParser
} // namespace Zolva
