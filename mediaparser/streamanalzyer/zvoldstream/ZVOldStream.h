// CZVOldStream: reader of the device family's older private streams (record
// stream type 194). It looks at the data until it can tell which of the
// older formats it is (ZVPT, one of the three NEW variants, or HB), then
// creates that reader and forwards everything to it. Until then it passes
// on the audio frames in front of the first video header itself.
//
// From the first word that may start a video frame on, the bytes are kept
// (at most kMaxUndecided) so that the reader it picks sees the whole stream
// from there, however the stream was cut into pieces; what it delivered
// itself is never handed to that reader again.
//
// Owns the inner reader. Frames point into the logic data. One thread at a
// time.
#pragma once

#include <cstdint>
#include <vector>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"

namespace Zolva {
namespace StreamParser {

class COldFrameStream;

// Where a frame lies in the stream (offsets from the stream's first byte).
struct SPFramePositions {
    int64_t frameStart = 0;
    int64_t bodyStart = 0;
};

class CZVOldStream : public IStreamAnalzyer {
public:
    // Undecided bytes kept from the first video header on, as the analyzer
    // keeps them before it knows the stream type.
    static constexpr int kMaxUndecided = 4 * 1024 * 1024;

    CZVOldStream();
    ~CZVOldStream() override;
    CZVOldStream(const CZVOldStream&) = delete;
    CZVOldStream& operator=(const CZVOldStream&) = delete;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    // The inner reader's, 0 before there is one.
    int GetStreamType() override;
    bool GetParam(const char*, int64_t*) override { return true; }
    bool SetOption(const char*, int64_t) override { return true; }
    int Init() override { return 0; }
    int FlushData(CLogicData*, IFrameCallBack*) override { return 0; }
    int SetEncryptKey(int, const uint8_t*, int) override { return 0; }

    // The format it decided on: 3 ZVPT, 4, 192 or 193 NEW, 5 HB; 0 before.
    int decidedType() const { return m_decided; }
    // While it hands on a frame itself (before it has decided): where that
    // frame lies; null otherwise.
    const SPFramePositions* deliveringPositions() const { return m_delivering ? &m_positions : nullptr; }

    // The reader of a probe answer: 3 ZVPT, 4, 192 and 193 NEW, 5 HB; null
    // for anything else.
    static COldFrameStream* createOldStreamParser(int type);

private:
    struct PendingAudio {
        SP_FRAME_INFO info;
        int bodyPos;
        int framePos;
    };
    enum AudioBuild { kAudioWait, kAudioBuilt };

    AudioBuild buildAudio(CLogicData* data, int pos, SP_FRAME_INFO* info);
    // The answer of the words from m_scanPos on, as a walk over the kept
    // bytes gives it; 0 undecided.
    int probe(CLogicData* data);
    // The answer the word at p gives by itself (0x1F2 words are counted by
    // probe); `blocked` when the bytes it needs are not there yet.
    int probeWord(CLogicData* data, uint32_t word, int p, bool& blocked);
    void deliverPending(CLogicData* data, IFrameCallBack* sink);
    void forgetKept();

    COldFrameStream* m_inner = nullptr;
    int m_decided = 0;
    // 0x1F2 words counted by all probe walks.
    int32_t m_f2Count = 0;
    int32_t m_sequence = 1;
    // -1 unknown, 0 8-byte headers, 1 16-byte headers.
    int m_audioForm = -1;
    std::vector<PendingAudio> m_pending;
    SPFramePositions m_positions;
    bool m_delivering = false;

    // Positions in the logic data: where the kept bytes begin (-1 none),
    // where the walk and the probe scan go on.
    int m_keptFrom = -1;
    int m_walkPos = 0;
    int m_scanPos = 0;
    // What the probe scan found in the kept bytes so far.
    int32_t m_keptF2 = 0;
    int m_scanAnswer = 0;
    bool m_scanBlocked = false;
    uint32_t m_clears = 0;
};

} // namespace StreamParser
} // namespace Zolva
