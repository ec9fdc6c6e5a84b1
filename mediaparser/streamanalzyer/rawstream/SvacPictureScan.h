// CSvacPictureScan: finds where SVAC pictures begin and end in an elementary
// stream that arrives in pieces, for any reader that holds the stream's bytes
// itself (the raw SVAC reader's window, a program stream's frame buffer).
//
// A picture is a frame-coded first slice with the slices behind it, or a top
// field joined by its second field; sequence headers and other units close
// the picture in front of them and open the next one's bytes. Two first
// slices of the same field structure in a row, or a bottom field on its own,
// make a picture marked incomplete (valid 11).
//
// Positions count the caller's bytes from an origin of its choice. The scan
// reads every byte once, whatever the size of the pieces, and decides each
// unit by its head: when the unit ends, or once the most a header is read
// from is in and no start code can hide in it. A picture that cannot end
// within the frame cap is given up as soon as that is certain, with the rest
// of it (its further slices, a second field that would join it) up to the
// next unit that begins a frame; the pictures behind it come out as they
// would without it, and no picture handed out is longer than the cap.
//
// A holder of the bytes puts each new piece behind what it holds, calls
// scan() with the position behind its last byte, hands out the pictures the
// scan reports, and after the call may drop what lies before neededFrom().
// At the end of the data it calls finish(), for a new stream reset().
//
// Keeps no pointer into the caller's bytes between calls. Owns the SVAC
// parser whose last sequence header decides how slice headers are read.
#pragma once

#include <cstdint>

#include "mediaparser/esparse/SvacESParser.h"

namespace Zolva {
namespace StreamParser {

struct SvacPicture {
    // The picture's bytes [start, end), with the units in front of it.
    int64_t start = 0;
    int64_t end = 0;
    // Of its first slice: 0 I, 1 P, 2 B, -1 other.
    int32_t subType = 0;
    // 0, or 11 for a field without its partner.
    int32_t valid = 0;
    // From the last sequence header before the picture went out (0 before
    // the first one; a header without timing gives the rate 25).
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
};

class CSvacPictureScan {
public:
    // The caller's side of a scan. The bytes asked for always lie between
    // neededFrom() as it was when the call began and the end given to it.
    class Host {
    public:
        virtual ~Host() = default;
        // The bytes from `pos` on that lie one after another in memory, up to
        // the end given to the scan or a seam in the caller's storage; their
        // count in *length. Null (or a count of 0) stops the scan there.
        virtual const uint8_t* run(int64_t pos, int* length) = 0;
        // `length` contiguous bytes from `pos` (a unit's head, at most
        // kRbspWorkBytes), or null when they cannot be had.
        virtual const uint8_t* span(int64_t pos, int length) = 0;
        // A picture is complete. Its bytes must stay where they are until
        // the scan call returns, as must all bytes asked for.
        virtual void picture(const SvacPicture& picture) = 0;
        // The next frame's bytes begin at `start` (behind a picture handed
        // out, at the first start code, where a skip ends). A frame opened
        // here may still be given up.
        virtual void frameOpened(int64_t start) { (void)start; }
        // A second field joins the picture at `start` (given up or not).
        virtual void fieldJoined(int64_t start) { (void)start; }
        // The first slice of the next picture to go out lies at `start`
        // (behind the units in front of it, which opened the frame).
        virtual void pictureBegun(int64_t start) { (void)start; }
    };

    explicit CSvacPictureScan(int64_t origin = 0);

    // A picture whose end lies further than this behind its start is given
    // up (at least 1).
    void setMaxFrame(int bytes);

    // Reads the bytes up to `end` (exclusive) that were not read yet. A start
    // code is taken only with the unit header behind it, so the last byte
    // waits for the next call.
    void scan(Host& host, int64_t end);
    // The data ends at `end`: the last unit ends there and a picture still
    // pending goes out. The scan then starts over at `end`.
    void finish(Host& host, int64_t end);
    // Forgets the stream (not the last sequence header): the next byte is
    // read at `origin` as the first of a stream.
    void reset(int64_t origin);

    // Bytes before this position are no longer needed: the caller may drop
    // them after the call.
    int64_t neededFrom() const;
    // The next position the scan reads.
    int64_t next() const { return m_next; }

private:
    enum class State { kIdle, kOpen, kSkipping };

    void run(Host& host, int64_t end, bool final);
    uint8_t byteAt(Host& host, int64_t pos, int64_t end, bool final);
    void startCode(Host& host, int64_t start, int type);
    void decideUnit(Host& host, int headLength);
    void firstSlice(Host& host, int structure, int subType);
    void closePicture(Host& host);
    void deliver(Host& host, int64_t end, int valid);
    void giveUp();
    void openFrame(Host& host, int64_t start);

    CSvacESParser m_parser;
    int m_maxFrame;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rate = 0;

    int64_t m_origin = 0;
    int64_t m_next = 0;
    // Zero bytes read in a row since the last start code (at most 3).
    int m_zeros = 0;
    State m_state = State::kIdle;
    // kOpen: the frame being collected begins here.
    int64_t m_frameStart = 0;
    // The unit being read, and whether its head has been judged.
    int64_t m_unitStart = 0;
    int m_unitType = 0;
    bool m_unitDecided = true;
    // The pending picture (while skipping: the one given up): first slices
    // collected, OR of their structures (1 top, 2 bottom, 3 frame), and the
    // sub type of the first one.
    int32_t m_pendingSlices = 0;
    int32_t m_pendingStructure = 0;
    int32_t m_pendingSubType = 0;
};

} // namespace StreamParser
} // namespace Zolva
