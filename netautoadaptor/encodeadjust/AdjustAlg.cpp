#include "netautoadaptor/encodeadjust/AdjustAlg.h"

#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SharedOptions.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelError;

#define UI_ARGS                                                                                        \
    static_cast<const void*>(this), m_options->userInfo().channel, m_options->userInfo().stream, \
        m_options->userInfo().uid

namespace {
// a - b, or 0 when b is larger: a range whose ends crossed (after a
// configuration change) gives no step instead of a wrapped-around one.
uint32_t gap(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
}  // namespace

int CAdjustAlg::fidelity()
{
    if (m_cur > m_min && m_max != m_min)
        return static_cast<int>(static_cast<uint64_t>(m_cur - m_min) * 100 / (m_max - m_min));
    return 0;
}

uint32_t CAdjustAlg::clamp(uint32_t value) const
{
    if (value < m_min)
        return m_min;
    if (value > m_max)
        return m_max;
    return value;
}

uint32_t CAdjustAlg::steps() const
{
    uint32_t n = m_options->lineAdjustSteps();
    if (n < 1)
        n = 1;
    if (n > 10)
        n = 10;
    return n;
}

bool CBPSAdjustAlg::init(const VideoFormat& min, const VideoFormat& max)
{
    m_min = min.bitRate;
    m_max = max.bitRate;
    m_cur = max.bitRate;
    return true;
}

bool CBPSAdjustAlg::update(const VideoFormat& min, const VideoFormat& max)
{
    m_min = min.bitRate;
    m_max = max.bitRate;
    return true;
}

int CBPSAdjustAlg::restore(VideoFormat& format)
{
    m_cur = m_max;
    if (format.bitRate == m_max)
        return adjustNoChange;
    format.bitRate = m_max;
    return adjustApplied;
}

int CBPSAdjustAlg::increase(unsigned bandwidth, VideoFormat& format)
{
    const uint32_t original = format.bitRate;
    if (m_cur >= m_max && original >= m_max) {
        NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]increase failed, original:%u, cur:%u, max:%u\n", UI_ARGS, original,
                m_cur, m_max);
        return adjustAtLimit;
    }
    m_count += 1;
    uint64_t candidate;
    if (m_options->test(ALG_PATH_MEMORY)) {
        if (m_history.empty()) {
            candidate = m_max;
        } else {
            candidate = m_history.back();
            m_history.pop_back();
        }
    } else if (m_options->test(ALG_LINEADJUST_LAST)) {
        if (original >= m_last)
            m_step = gap(m_max, m_last) / steps() + 1;
        candidate = static_cast<uint64_t>(m_cur) + m_step;
    } else if (m_options->test(ALG_LINEADJUST)) {
        candidate = static_cast<uint64_t>(m_cur) + m_step;
    } else if (m_options->test(ALG_ESTBW_TCP)) {
        candidate = bandwidth;
    } else if (m_options->test(ALG_FIXED_STEP)) {
        candidate = static_cast<uint64_t>(gap(m_max, m_cur) / 5 + gap(m_max, m_min) / 50) + m_cur;
    } else {
        candidate = static_cast<uint64_t>(gap(m_max, m_cur) / 5 + gap(m_max, m_min) / 50) * m_count + m_cur;
        if (candidate > static_cast<uint64_t>(m_cur) * 2)
            candidate = static_cast<uint64_t>(m_cur) * 2;
    }
    const uint32_t target = clamp(candidate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(candidate));
    m_cur = target;
    if (target > original) {
        format.bitRate = target;
        return adjustApplied;
    }
    NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]increase failed, original:%u, target:%u\n", UI_ARGS, original, target);
    return adjustNoChange;
}

int CBPSAdjustAlg::decrease(unsigned bandwidth, VideoFormat& format)
{
    const uint32_t original = format.bitRate;
    const uint32_t aim = static_cast<uint32_t>(static_cast<uint64_t>(bandwidth) * 31 / 32);
    if (m_cur <= m_min && original <= m_min) {
        NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]decrease failed, original:%u, cur:%u, min:%u\n", UI_ARGS, original,
                m_cur, m_min);
        return adjustAtLimit;
    }
    const uint32_t target = clamp(aim);
    if (target >= original) {
        NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]decrease failed, original:%u, target:%u\n", UI_ARGS, original, target);
        m_cur = target;
        return adjustNoChange;
    }
    if (m_options->test(ALG_PATH_MEMORY)) {
        if (m_history.empty() || m_cur < m_history.back()) {
            if (!m_history.empty() && m_history.size() >= m_options->pathMemoryDepth())
                m_history.pop_back();
            m_history.push_back(m_cur);
        }
    } else if (m_options->test(ALG_LINEADJUST_LAST)) {
        if (m_cur - bandwidth < bandwidth - target)
            m_step = gap(m_cur, target);
        else
            m_step = gap(m_cur, target) / steps() + 1;
    } else if (m_options->test(ALG_LINEADJUST)) {
        m_step = gap(m_max, target) / steps() + 1;
    }
    m_last = m_cur;
    m_count = 0;
    m_cur = target;
    format.bitRate = target;
    return adjustApplied;
}

CFPSAdjustAlg::CFPSAdjustAlg(const CSharedOptions* options, CBPSAdjustAlg* brother)
    : CAdjustAlg(options), m_brother(brother)
{
}

CFPSAdjustAlg::~CFPSAdjustAlg() { delete m_brother; }

#define NEED_BROTHER(answer)                                                 \
    do {                                                                     \
        if (m_brother == nullptr) {                                          \
            NAA_PRINT(printLevelError, "%s field.\n", "m_brother != NULL"); \
            return answer;                                                   \
        }                                                                    \
    } while (0)

bool CFPSAdjustAlg::init(const VideoFormat& min, const VideoFormat& max)
{
    NEED_BROTHER(false);
    m_min = min.frameRate;
    m_max = max.frameRate;
    m_cur = max.frameRate;
    return m_brother->init(min, max);
}

bool CFPSAdjustAlg::update(const VideoFormat& min, const VideoFormat& max)
{
    NEED_BROTHER(false);
    m_min = min.frameRate;
    m_max = max.frameRate;
    return m_brother->update(min, max);
}

int CFPSAdjustAlg::follow(VideoFormat& format, bool increasing)
{
    const int p = m_brother->fidelity();
    if (p <= 0 || p > 100)
        return adjustApplied;
    uint32_t rate = gap(m_max, m_min) * static_cast<uint32_t>(p) / 100 + m_min;
    if (increasing && rate > m_max)
        rate = m_max;
    if (!increasing && rate < m_min)
        rate = m_min;
    format.frameRate = rate;
    m_cur = rate;
    return adjustApplied;
}

int CFPSAdjustAlg::increase(unsigned bandwidth, VideoFormat& format)
{
    NEED_BROTHER(adjustAtLimit);
    const int r = m_brother->increase(bandwidth, format);
    return r != adjustApplied ? r : follow(format, true);
}

int CFPSAdjustAlg::decrease(unsigned bandwidth, VideoFormat& format)
{
    NEED_BROTHER(adjustAtLimit);
    const int r = m_brother->decrease(bandwidth, format);
    return r != adjustApplied ? r : follow(format, false);
}

int CFPSAdjustAlg::restore(VideoFormat& format)
{
    NEED_BROTHER(adjustAtLimit);
    const int r = m_brother->restore(format);
    m_cur = m_max;
    return r;
}

int CFPSAdjustAlg::fidelity()
{
    NEED_BROTHER(100);
    return m_brother->fidelity();
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
