// Decides the record stream type of a stream parsed as "UNKNOWN" from its
// first bytes: a 32-bit word slides over the probe window and is tested
// against the signatures of the known containers and vendor streams; raw
// elementary streams, which have none, are decided by statistics over the
// start codes seen once the probe has held 4096 bytes.
//
// One per stream analyzer, used on its thread until it has decided.
// Doesn't own the probe window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamParser {

class CLogicData;

class StreamTypeDetector {
public:
    // Start codes kept for the statistics; the older half is dropped when
    // the list is full, so an undecidable stream keeps its memory bounded.
    static constexpr size_t kMaxStartCodes = 65536;
    // Bytes one program-stream walk may scan without finding a unit.
    static constexpr int kMaxPsWalk = 65536;

    StreamTypeDetector() = default;

    // A record stream type, or 0 while the bytes do not decide. Consumes
    // the probe window as it needs to keep it for the next scan. The
    // answers are those of a scan over the whole window every time.
    int detect(CLogicData* probe);
    int decideWord(CLogicData* probe, uint32_t w, int p);
    int decideFromStatistics() const;
    void clearStatistics() { m_startCodes.clear(); }

    bool enoughData() const { return m_enoughData; }
    size_t startCodeCount() const { return m_startCodes.size(); }

private:
    int olderStreamChecks(CLogicData* probe, uint32_t w, int p);
    // 1 when the window begins with an older-stream start code, else 0.
    static int olderHeadOf(CLogicData* probe);
    bool olderVariant(CLogicData* probe, uint32_t w, int p, int variant);
    bool f0Check(CLogicData* probe, int p);
    bool psCheck(CLogicData* probe, int p);
    bool tsCheck(CLogicData* probe, int p);
    bool rmCheck(CLogicData* probe, uint32_t w, int p);
    int tail(CLogicData* probe, uint32_t w, int p);
    void addStartCode(uint8_t code);
    // True for a word that some step of decideWord takes (its result may
    // depend on bytes ahead or on a counter); every other word answers 0
    // and changes nothing, wherever it stands and whatever follows.
    static bool wordTakenByAStep(uint32_t w);

    std::vector<uint8_t> m_startCodes;
    int32_t m_f2 = 0;
    int32_t m_f0 = 0;
    int32_t m_ff = 0;
    int32_t m_box = 0;
    int32_t m_w5713 = 0;
    int32_t m_55aa = 0;
    int32_t m_lvff = 0;
    int32_t m_pu80 = 0;
    int32_t m_star = 0;
    int32_t m_jvs = 0;
    int32_t m_0902 = 0;
    int32_t m_zvpt = 0;
    int32_t m_ps = 0;
    int32_t m_ts = 0;
    bool m_enoughData = false;
    // olderHeadOf of the window that detect() scans; unknown outside a scan.
    static constexpr int kOlderHeadUnknown = -1;
    int m_olderHead = kOlderHeadUnknown;
    // Until the enough-data flag is set, every scan starts again at
    // position 0 of a window that has only grown. Of the positions an
    // earlier scan passed, only those whose word a step takes can answer
    // differently (or count again), so a scan tests them again in order and
    // goes on at the first new position: data arriving in small pieces
    // costs one pass, not one per piece. The start codes of the passed
    // positions stay in the list.
    const CLogicData* m_resumeProbe = nullptr;
    int m_resumeEnd = 0;
    int64_t m_resumeBase = 0;
    uint32_t m_resumeClears = 0;
    std::vector<int> m_replay;
};

} // namespace StreamParser
} // namespace Zolva
