// CCutFrames: turns the payloads of successive video PES packets into whole
// video frames. Finds out which codec the stream carries when nobody said
// (a start code that straddles two payloads counts there as well: writers
// that cut pictures by size split a key frame's), collects payload bytes
// until the next frame begins, describes the frame with the codec's
// elementary-stream parser and hands it to its sink as a frame record of
// stream type 11, which the owner completes.
//
// A frame may begin anywhere in a payload: the stream is cut at the start
// code that begins the frame, also when it straddles two payloads. SVAC is
// cut into pictures where the raw SVAC reader cuts it. Streams
// of the device family whose PES headers carry frame markers (codecs
// without a parser here) are framed by the markers instead.
//
// Each frame is stamped with the PTS of the PES packet in which it begins
// (where the first byte of its start code lies) when it is the first access
// unit to begin there (a second field counts as one). An access unit that
// begins in a packet without a PTS takes the PTS of the first later packet
// with one that it fills up to the end (some writers put the delimiter,
// parameter sets and SEI in packets of their own and stamp the slice's);
// a packet in which the next access unit begins is that unit's, but for
// one that holds no more of it than the zero of its four-byte start code
// where the waiting unit's picture begins in it, or the packet with the
// rest has a PTS of its own. A PTS goes
// to one access unit at most. A frame that still has no time of its own
// (it begins behind another in the same packet, or no packet of it has a
// PTS) takes the time of the last frame before it that had one (or the last
// second field's). SVAC units behind a picture's slices open the next
// frame's bytes: a frame that took no time where it begins takes the PTS of
// the packet in which its picture's first slice begins, when that is the
// first access unit to begin there.
//
// The first frame cut once the codec is known may have units in front of
// it that detection let go (an encoder's long SEI before the delimiter):
// had the codec been known, they would have begun its access unit. Where
// its own packet has no PTS, the first packet with one from where those
// units begin (behind the last picture before them, and not the packet
// that picture begins in) gives it its time.
//
// Owns its parser and buffers; doesn't own the sink. Frames handed to the
// sink point into the cutter's buffer until the next input.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/rawstream/SvacPictureScan.h"

namespace Zolva {
namespace StreamParser {

class CESParser;
class IFrameCallBack;
struct PESPayload;
struct SP_FRAME_INFO;

class CCutFrames : private CSvacPictureScan::Host {
public:
    // A frame that grows past this without ending is dropped, with the rest
    // of it up to where the next frame begins.
    static constexpr int kMaxFrame = 0x800000;
    // Small payloads kept while the codec is unknown, at most.
    static constexpr int kMaxDetection = 0x300000;

    CCutFrames();
    ~CCutFrames() override;
    CCutFrames(const CCutFrames&) = delete;
    CCutFrames& operator=(const CCutFrames&) = delete;

    void setSink(IFrameCallBack* sink) { m_sink = sink; }
    // Video encode type: 0 unknown (detected from the data), 1 MPEG-4,
    // 4 H.264, 9 MPEG-2, 11 SVAC, 12 H.265; others have no parser.
    void setType(int32_t type) { m_type = type; }
    int32_t type() const { return m_type; }
    CESParser* parser() const { return m_parser.get(); }

    // One payload, with the PTS its PES header carried (ptsValid false:
    // none). 0, or 13 for a null payload, a known type without a parser, or
    // a buffer that cannot grow.
    int input(const PESPayload& payload, bool ptsValid = false, uint64_t pts = 0);
    // While the sink handles a frame: true with the frame's time as the
    // class comment tells (the PTS of its access unit, else the last such
    // time before it, of a frame or a second field); false when there was
    // none yet.
    bool frameTime(uint64_t& pts) const;
    // While the sink handles a frame: whether that time is the frame's own
    // (of a packet of its access unit), not one before it.
    bool frameTimeIsOwn() const { return m_frameTimed; }
    // While the sink handles a frame: where its first byte lies in the
    // input, as payload bytes fed before it (-1 outside the sink). A frame
    // begins where its start code's first byte lies: a four-byte start code
    // whose zero ended the previous payload begins the frame one byte before
    // the payload that holds the rest of it. Frames cut from bytes collected
    // before the codec was known, frames behind a dropped one and marked
    // frames count the same way.
    int64_t frameStart() const { return m_outStart; }
    // Payload bytes fed so far: where the next payload's first byte lies.
    int64_t bytesFed() const { return m_fed; }
    // End of input: delivers what the frame buffer holds.
    int flush();
    // A new stream follows (its owner was reset): everything kept of the
    // last one goes, the codec and its parser included; the sink stays.
    void restart();
    // Detection on one payload of an unknown stream: true once the codec is
    // known and the frame buffer starts at a sequence header.
    bool DetectEncodeType(const uint8_t* data, int length);

private:
    bool createESParser();
    int scanForCodec(const uint8_t* data, int length, uint8_t& svac, uint8_t& h264, uint8_t& h265) const;
    int findSequenceStart(const uint8_t* data, int length) const;
    // `at`: the data's position in the input.
    bool appendFrame(const uint8_t* data, int length, int open, int64_t at);
    void notePayload(int length, bool ptsValid, uint64_t pts);
    // The mark of the payload holding the byte at `at` (null: none kept).
    struct PesMark;
    PesMark* markAt(int64_t at);
    // The PTS of the packet holding the byte at `at` when no access unit
    // began there before (or the same one again), else -1; it is used up.
    int64_t takePts(int64_t at);
    // The first frame after detection, beginning at `at` without a time of
    // its own: the PTS of a packet of the units in front of it, else -1.
    int64_t takeLead(int64_t at);
    // A frame begins at `at`: its time.
    void beginFrame(int64_t at);
    // A second field joins the frame at `at`.
    void joinField(int64_t at);
    // An access unit (a frame, or its second field) begins at `start`;
    // `waits`: in a packet without a PTS, so a later packet may give it one.
    void openUnit(int64_t start, bool waits, bool field);
    // The access unit ends at `end` (the next begins there): a later packet
    // it fills to the end gives it its time.
    void closeUnit(int64_t end);
    // Follows the units of detection bytes at `base` for where the first
    // frame's units begin, for each codec detection may find.
    struct LeadScan;
    static void followLead(LeadScan* scans, const uint8_t* data, int length, int64_t base);
    // A unit whose start code the bytes before the payload at `at` begin
    // and the payload ends (a writer that cuts payloads by size): false
    // when there is none.
    struct SeamUnit;
    bool findSeamUnit(const uint8_t* data, int length, int64_t at, SeamUnit& unit) const;
    // The last bytes detection looked at, for the next payload's seam.
    void keepSeam(const uint8_t* data, int length, int64_t at);
    // Detection lets go of its bytes (and of `data`, which it did not keep,
    // with the unit its first bytes end).
    void dropDetection(const uint8_t* data, int length, int64_t at, const SeamUnit* seam = nullptr);
    // The codec is known and the first frame begins at `start`.
    void setLead(int64_t start);
    void keepTail(const uint8_t* data, int length);
    int cutCollected(const PESPayload& payload);
    int endDrop(int cut, const uint8_t* before, int beforeLength, int64_t base);
    bool bufferHasPicture();
    bool isBoundary(const uint8_t* startCode, bool& force) const;
    bool isPicture(const uint8_t* startCode) const;
    // `base`: the position of data[0] in the input.
    int cutPayload(const uint8_t* data, int length, const PESPayload& payload, int64_t base);
    int cutAt(const uint8_t* data, int segmentStart, int cut, bool force, const PESPayload& payload,
              const uint8_t* before, int beforeLength, int64_t base);
    bool deliverCollected(bool force, const PESPayload& payload);
    int collectMarked(const uint8_t* data, int length, const PESPayload& payload);
    // `start`: where the frame begins in the input.
    void deliver(SP_FRAME_INFO& info, const uint8_t* frame, int length, int64_t start);
    // SVAC: the frame buffer holds the stream from what the picture scan
    // still needs; each payload goes behind it and is scanned.
    int cutSvac(const uint8_t* data, int length, const PESPayload& payload);
    const uint8_t* run(int64_t pos, int* length) override;
    const uint8_t* span(int64_t pos, int length) override;
    void picture(const SvacPicture& picture) override;
    void frameOpened(int64_t start) override;
    void fieldJoined(int64_t start) override;
    void pictureBegun(int64_t start) override;
    void startOver();

    std::unique_ptr<CESParser> m_parser;
    int32_t m_type = 0;
    IFrameCallBack* m_sink = nullptr;
    SPGrowBuffer m_frame;
    int32_t m_structure = 0;
    SPGrowBuffer m_detection;
    uint8_t m_svacEvidence = 0;
    uint8_t m_h264Evidence = 0;
    uint8_t m_h265Evidence = 0;
    // Where the header byte of the detection buffer's last NAL unit lies
    // (-1: none).
    int m_detectionUnit = -1;
    // The last bytes detection looked at, whether it kept them or not, and
    // the position behind them (-1: none since the restart).
    static constexpr int kSeamBytes = 4;
    uint8_t m_seam[kSeamBytes] = {};
    int m_seamLength = 0;
    int64_t m_seamEnd = -1;
    bool m_picture = false;
    // Bytes of the frame buffer already looked at for a picture: while none
    // is found, each payload's bytes are looked at once.
    int m_pictureChecked = 0;
    // The marked frame in the buffer went out already.
    bool m_markedDelivered = false;
    // Where each PES payload began in the input and the PTS its header
    // carried (-1: none). Only payloads a frame can still begin in are kept:
    // those of the last bytes, and while the codec is unknown those the
    // detection buffer holds and those of the units in front of it that may
    // give the first frame its time, a detection buffer's worth back (at
    // most kMaxMarks). A later packet an access unit waits for is kept
    // apart, so a long frame keeps no marks.
    struct PesMark {
        int64_t start;
        int64_t pts;
        // Where the access unit that used the PTS up began (-1: none yet):
        // a frame cut again from the same byte (the bytes collected before
        // the codec was known) takes it again.
        int64_t taker;
    };
    std::deque<PesMark> m_marks;
    // Where the last cut fell on the zero of a four-byte start code, and
    // the last such zero whose packet's time the unit before it took (-1:
    // none since the restart).
    int64_t m_zeroLead = -1;
    int64_t m_zeroTaken = -1;
    // Where the last picture's start code was found (-1: none since the
    // restart).
    int64_t m_pictureAt = -1;
    // The access unit being collected (the frame, or its second field once
    // joined): where it began, whether it still waits for a time from a
    // later packet, and the first packet with a PTS that began behind it
    // (m_laterPts -1: none yet), which gives the time if the unit fills it.
    int64_t m_unitStart = -1;
    bool m_unitWaits = false;
    bool m_unitIsField = false;
    int64_t m_laterStart = -1;
    int64_t m_laterEnd = -1;
    int64_t m_laterPts = -1;
    // Where the frame the sink handles begins (-1: none).
    int64_t m_outStart = -1;
    // Per codec detection may find (H.264, H.265, SVAC), up to the
    // detection buffer's first byte: where the last picture's unit began
    // and where the first unit behind it that may begin an access unit
    // began (-1: none). The first frame's units in front of it begin there.
    struct LeadScan {
        int64_t picture = -1;
        int64_t unit = -1;
    };
    static constexpr int kLeadCodecs = 3;
    LeadScan m_lead[kLeadCodecs];
    // The first frame's start once the codec is known (-1: none), and where
    // the units in front of it began and the last picture before them.
    int64_t m_leadFor = -1;
    int64_t m_leadFrom = -1;
    int64_t m_leadAbove = -1;
    // Bytes input so far: the position behind the last payload.
    int64_t m_fed = 0;
    // Positions behind the last byte of the frame buffer and of the
    // detection buffer.
    int64_t m_frameEnd = 0;
    int64_t m_detectionEnd = 0;
    // The time of the frame in the frame buffer, taken where it began (-1:
    // none), and the last PTS a frame or a second field took as its own.
    int64_t m_framePts = -1;
    // The frame took its time where it began (not the last one before it).
    bool m_frameTimed = false;
    int64_t m_lastPts = -1;
    std::unique_ptr<CSvacPictureScan> m_svacScan;
    // The payload being cut (while the SVAC scan runs).
    const PESPayload* m_payload = nullptr;
    // A frame went past kMaxFrame: its bytes are passed over up to the next
    // frame start, the frame buffer keeps only the last bytes seen (a start
    // code may straddle two payloads).
    bool m_dropping = false;
};

} // namespace StreamParser
} // namespace Zolva
