// CRateStatistics: the bit rate and frame rate going into a policy's queue
// and the bit rate coming out, averaged over each statistics tick, and the
// path estimate of ALG_ESTBW_TCP. Used only under its policy's mutex.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetAutoAdaptor {

class CSharedOptions;

// Bytes and frames since the last roll; a roll turns them into rates.
struct RateWindow {
    uint64_t total = 0;
    uint64_t start = 0;  // ms
    uint32_t count = 0;
    uint32_t rate = 0;       // kbit/s (1024 bits)
    uint32_t frameRate = 0;  // frames/s

    void add(uint32_t bytes, uint64_t now);
    // Same millisecond as the start: the previous rates stay.
    void roll(uint64_t now);
    void clear() { *this = RateWindow(); }
};

class CRateStatistics {
public:
    explicit CRateStatistics(const CSharedOptions* options);

    void addIn(uint32_t bytes);
    void addOut(uint32_t bytes);
    void update(uint32_t& in, uint32_t& out, uint32_t& est);
    uint32_t getFrameRate() const { return m_in.frameRate; }
    void reset();

    const RateWindow& inWindow() const { return m_in; }
    const RateWindow& outWindow() const { return m_out; }

private:
    uint32_t estimate();

    const CSharedOptions* m_options;
    RateWindow m_in;
    RateWindow m_out;
    int32_t m_estHandle = -1;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
