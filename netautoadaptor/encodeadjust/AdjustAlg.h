// Adjustment algorithms of an encode adjuster: each keeps the encoder's
// allowed range and current target and computes the next bit rate (and
// frame rate) for a decrease, an increase or a restore. Run on the group
// manager's thread; not locked.
#pragma once

#include <cstdint>
#include <vector>

#include "netautoadaptor/NAATypes.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CSharedOptions;

enum AdjustResult {
    adjustApplied = 0,   // the format changed and is to be applied
    adjustNoChange = 1,  // no change possible (or nothing to restore)
    adjustAtLimit = 2,   // already at the limit (or no bit-rate algorithm)
};

class CAdjustAlg {
public:
    explicit CAdjustAlg(const CSharedOptions* options) : m_options(options) {}
    virtual ~CAdjustAlg() = default;
    CAdjustAlg(const CAdjustAlg&) = delete;
    CAdjustAlg& operator=(const CAdjustAlg&) = delete;

    virtual bool init(const VideoFormat& min, const VideoFormat& max) = 0;
    virtual int increase(unsigned bandwidth, VideoFormat& format) = 0;
    virtual int decrease(unsigned bandwidth, VideoFormat& format) = 0;
    virtual int restore(VideoFormat& format) = 0;
    virtual bool update(const VideoFormat& min, const VideoFormat& max) = 0;
    // How much of the configured range the current target keeps, 0..100.
    virtual int fidelity();

    uint32_t min() const { return m_min; }
    uint32_t max() const { return m_max; }
    uint32_t cur() const { return m_cur; }

protected:
    uint32_t clamp(uint32_t value) const;
    // The line-adjust step count, 1..10.
    uint32_t steps() const;

    const CSharedOptions* m_options;
    uint32_t m_min = 0;
    uint32_t m_max = 0;
    uint32_t m_cur = 0;
};

class CBPSAdjustAlg : public CAdjustAlg {
public:
    using CAdjustAlg::CAdjustAlg;

    bool init(const VideoFormat& min, const VideoFormat& max) override;
    int increase(unsigned bandwidth, VideoFormat& format) override;
    int decrease(unsigned bandwidth, VideoFormat& format) override;
    int restore(VideoFormat& format) override;
    bool update(const VideoFormat& min, const VideoFormat& max) override;

    const std::vector<uint32_t>& history() const { return m_history; }

private:
    uint32_t m_step = 0;
    uint32_t m_last = 0;
    uint32_t m_count = 0;
    std::vector<uint32_t> m_history;
};

// The frame rate follows the bit rate's position in its range; owns the
// bit-rate algorithm that leads it.
class CFPSAdjustAlg : public CAdjustAlg {
public:
    CFPSAdjustAlg(const CSharedOptions* options, CBPSAdjustAlg* brother);
    ~CFPSAdjustAlg() override;

    bool init(const VideoFormat& min, const VideoFormat& max) override;
    int increase(unsigned bandwidth, VideoFormat& format) override;
    int decrease(unsigned bandwidth, VideoFormat& format) override;
    int restore(VideoFormat& format) override;
    bool update(const VideoFormat& min, const VideoFormat& max) override;
    int fidelity() override;

private:
    int follow(VideoFormat& format, bool increasing);

    CBPSAdjustAlg* m_brother;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
