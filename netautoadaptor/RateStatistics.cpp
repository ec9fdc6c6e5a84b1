#include "netautoadaptor/RateStatistics.h"

#include "netautoadaptor/NaaClock.h"
#include "netautoadaptor/SharedOptions.h"

namespace Zolva {
namespace NetAutoAdaptor {

void RateWindow::add(uint32_t bytes, uint64_t now)
{
    if (start == 0 && total == 0)
        start = now;
    total += bytes;
    count += 1;
}

void RateWindow::roll(uint64_t now)
{
    const uint64_t elapsed = now - start;
    if (elapsed == 0)
        return;
    rate = static_cast<uint32_t>(static_cast<double>(total) * 8.0 * 1000.0 / static_cast<double>(elapsed) / 1024.0);
    const uint32_t elapsed32 = static_cast<uint32_t>(elapsed);
    frameRate = elapsed32 != 0 ? static_cast<uint32_t>(count * 1000u / elapsed32) : 0;
    total = 0;
    count = 0;
    start = now;
}

CRateStatistics::CRateStatistics(const CSharedOptions* options) : m_options(options) {}

void CRateStatistics::addIn(uint32_t bytes) { m_in.add(bytes, naaMilliSecond()); }

void CRateStatistics::addOut(uint32_t bytes) { m_out.add(bytes, naaMilliSecond()); }

void CRateStatistics::update(uint32_t& in, uint32_t& out, uint32_t& est)
{
    const uint64_t now = naaMilliSecond();
    m_in.roll(now);
    m_out.roll(now);
    in = m_in.rate;
    out = m_out.rate;
    est = m_options->test(ALG_ESTBW_TCP) ? estimate() : 0;
}

uint32_t CRateStatistics::estimate()
{
    if (m_estHandle < 0)
        m_estHandle = m_options->estBwHandle();
    // No path estimator for a TCP connection exists on this system.
    return 0;
}

void CRateStatistics::reset()
{
    m_in.clear();
    m_out.clear();
    m_estHandle = -1;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
