#include "netautoadaptor/NAAPolicyImp.h"

#include <algorithm>

#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NaaClock.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SimpleFactory.h"
#include "netautoadaptor/encodeadjust/EncodeAdjust.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::CGuard;
using Infra::printLevelError;
using Infra::printLevelInfo;
using Infra::printLevelWarn;

#define UI_ARGS                                                                                        \
    static_cast<const void*>(this), m_options.userInfo().channel, m_options.userInfo().stream, \
        m_options.userInfo().uid

namespace {

const uint32_t kDefaultQueueCapacity = 8388608;

// Equal, or apart by less than 10 % of their sum.
bool within10Percent(uint32_t a, uint32_t b)
{
    if (a == b)
        return true;
    const uint64_t diff = a > b ? a - b : b - a;
    return diff * 100 / (static_cast<uint64_t>(a) + b) < 10;
}

}  // namespace

Memory::TSharedPtr<INAAPolicy> INAAPolicy::create(const UserInfo& info)
{
    CNAAPolicyImp* policy = new CNAAPolicyImp(info);
    NAAConfig config;
    CNAAManagerImp::instance()->getDefaultConfig(config);
    if (policy->config(config) < 0)
        NAA_PRINT(printLevelError, "config failed.\n");
    CNAAManagerImp::instance()->join(policy);
    return Memory::TSharedPtr<INAAPolicy>(policy);
}

Memory::TSharedPtr<INAAPolicy> INAAPolicy::create(const UserInfo& info, const Memory::TSharedPtr<IEncodeConfig>&)
{
    return create(info);
}

CNAAPolicyImp::CNAAPolicyImp(const UserInfo& info)
    : m_options(info), m_statistics(&m_options), m_netInfoProcs(8), m_lockHelper(m_mutex)
{
    m_bufferStrategy = CNAAManagerImp::instance()->getServerBufferStrategy();
    m_config = NAAConfig::defaults();
    CNAAManagerImp::instance()->getDefaultConfig(m_config);
    updateThresh();
    updateDropMethod();
    m_frameQueue = new CFrameQueue(&m_options, kDefaultQueueCapacity);
}

CNAAPolicyImp::~CNAAPolicyImp()
{
    CNAAManagerImp::instance()->leave(this);
    delete m_frameQueue;
    m_frameQueue = nullptr;
    destroyEncodeAdjust(m_config.role == 0);
}

void CNAAPolicyImp::destroyEncodeAdjust(bool restore)
{
    if (m_encodeAdjust == nullptr)
        return;
    if (restore)
        m_encodeAdjust->restore();
    delete m_encodeAdjust;
    m_encodeAdjust = nullptr;
}

bool CNAAPolicyImp::checkNAAConfig(const NAAConfig& config)
{
    if (config.threshold <= 0 || config.maxQueueDelay <= config.threshold || config.statSlot < 1000) {
        NAA_PRINT(printLevelWarn, "Unbefitting param,maxQueueDelay:%d threshold:%d, statSlot%d\n",
                  config.maxQueueDelay, config.threshold, config.statSlot);
        return false;
    }
    if ((config.policy & AdjustEncodeMask) != 0 && config.resumeSlot < config.maxQueueDelay) {
        NAA_PRINT(printLevelWarn, "Unbefitting param,resumeSlot:%d maxQueueDelay:%d\n", config.resumeSlot,
                  config.maxQueueDelay);
        return false;
    }
    return true;
}

int CNAAPolicyImp::config(const NAAConfig& config)
{
    if (!checkNAAConfig(config)) {
        NAA_PRINT(printLevelError, "%s field.\n", "checkNAAConfig(config)");
        return -1;
    }
    CGuard guard(m_mutex);
    destroyEncodeAdjust(true);
    if ((config.policy & AdjustEncodeMask) != 0) {
        CEncodeAdjust::registerFactory();
        m_encodeAdjust = createObject<CEncodeAdjust>("CEncodeAdjust", &m_options);
        if (m_encodeAdjust == nullptr) {
            NAA_PRINT(printLevelError, "obj:%pUI[%d:%d:%d]createObject<CEncodeAdjust> failed.\n", UI_ARGS);
            return -1;
        }
        if (!m_encodeAdjust->setPolicy(config.policy | AdjustBitrate))
            return -1;
    }
    if (config.maxDataLength > 0) {
        const uint64_t bytes = static_cast<uint64_t>(config.maxDataLength) * 1024;
        m_frameQueue->adjustBufferSize(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
    }
    m_config = config;
    updateThresh();
    NAA_LOG(logConfig, "obj:%pUI[%d:%d:%d]%#x, %d, %d, %d, %d, %u\n", UI_ARGS, m_config.policy,
            m_config.maxQueueDelay, m_config.threshold, m_config.statSlot, m_config.resumeSlot,
            static_cast<unsigned>(m_config.role));
    return 0;
}

void CNAAPolicyImp::updateThresh()
{
    m_bot = static_cast<uint32_t>(m_config.threshold);
    if (m_low > m_bot)
        m_low = m_bot;
    m_top = static_cast<uint32_t>(m_config.maxQueueDelay);
    m_med = (m_bot + m_top) / 2;
    NAA_LOG(logConfig, "obj:%pUI[%d:%d:%d]Bot:%u, Med:%u, Top:%u\n", UI_ARGS, m_bot, m_med, m_top);
}

void CNAAPolicyImp::updateDropMethod()
{
    if (m_bufferStrategy == strategyRealtime) {
        m_dropMethod = &CNAAPolicyImp::dropRealtime;
        m_dropCountLimit = 4;
    } else if (m_bufferStrategy == strategyFluency) {
        m_dropMethod = &CNAAPolicyImp::dropFluency;
    } else {
        m_dropMethod = &CNAAPolicyImp::dropDefault;
        m_dropCountLimit = 2;
    }
    NAA_LOG(logConfig, "obj:%pUI[%d:%d:%d]BufferStrtegy:%d\n", UI_ARGS, m_bufferStrategy);
}

int CNAAPolicyImp::netLevel(uint64_t delay) const
{
    if (delay >= m_bot) {
        if (delay >= m_top)
            return 4;
        return delay >= m_med ? 3 : 2;
    }
    return delay >= m_low ? 1 : 0;
}

bool CNAAPolicyImp::isStatLevel(int level) const
{
    return level == levelKey || (m_options.test(ALG_LGOP_REFI) && level == m_options.lgopRefLevel());
}

int CNAAPolicyImp::pushFrame(FramePtr& frame)
{
    if (!frame || m_frameQueue == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "frame != NULL && m_frameQueue != NULL");
        return -1;
    }
    const int level = frame->getLevel();
    const int length = frame->getLength();
    const uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;
    NAA_LOG(logFrame, "obj:%pUI[%d:%d:%d]push level:%d, size:%u, seq:%d\n", UI_ARGS, level, size,
            frame->getSequence());
    CGuard guard(m_mutex);

    if (m_config.policy == 0) {
        m_statistics.addIn(size);
        if (m_frameQueue->freeSpace() < size) {
            NAA_LOG(logDrop, "obj:%pUI[%d:%d:%d]Buffer full, level:%d, length:%d\n", UI_ARGS, level, length);
            return -1;
        }
    } else {
        if (level > 0) {
            const uint64_t frameTime = frame->getTimeStamp();
            const uint64_t delay = m_frameQueue->frameDelay(frameTime);
            int stage = 0;
            if (isStatLevel(level)) {
                stage = 1;
                if (m_lastTickTime == 0 || frameTime < m_lastTickTime)
                    m_lastTickTime = frameTime;
                if (frameTime - m_lastTickTime > static_cast<uint64_t>(m_config.statSlot)) {
                    m_lastTickTime = frameTime;
                    stage = 2;
                    m_statistics.update(m_in, m_out, m_est);
                    m_frameRate = m_statistics.getFrameRate();
                    if (delay > m_bot)
                        m_congested = true;
                    NAA_LOG(logLink, "obj:%pUI[%d:%d:%d]NL:%d:%u, In:%u, Out:%u, Est:%u, Fps:%u, Delay:%u, DC:%u\n",
                            UI_ARGS, m_congested ? 1 : 0, static_cast<unsigned>(m_netLevel), m_in, m_out, m_est,
                            m_frameRate, static_cast<unsigned>(delay), m_dropCount);
                    if ((m_config.policy & AdjustEncodeMask) != 0)
                        adjustEncode(frameTime, delay);
                }
            }
            if ((m_config.policy & DropFrame) != 0 && m_congested) {
                if ((this->*m_dropMethod)(delay, level, stage) > 0)
                    m_lastAdjustTime = frameTime;
            }
        }
        m_statistics.addIn(size);
        if (m_frameQueue->reserveBufferSize(size, level) < 0) {
            m_congested = true;
            return -1;
        }
    }

    const int result = m_frameQueue->pushFrame(frame);
    if (!m_sendProc.empty()) {
        UserInfo info = m_options.userInfo();
        m_sendProc(frame, &m_lockHelper, &info);
    }
    return result;
}

void CNAAPolicyImp::adjustEncode(uint64_t frameTime, uint64_t delay)
{
    const int level = netLevel(delay);
    NetInfo report;
    report.bandwidth = m_out;
    report.delay = static_cast<uint32_t>(delay);
    report.method = methodNone;

    if (m_bufferStrategy == strategyFluency && m_dropCount > 0) {
        m_dropCount = 0;
        m_lastAdjustTime = frameTime;
    }
    if (delay == 0 && m_dropCount == 0) {
        const uint64_t quiet = static_cast<uint64_t>(static_cast<uint32_t>(m_config.resumeSlot)) * m_resumeFactor;
        if (frameTime - m_lastAdjustTime >= quiet)
            report.method = methodIncrease;
        if (m_lastMethod == methodIncrease)
            m_resumeFactor = 1;
    } else if (level == 4 || (level > m_netLevel && level > 1) || m_dropCount > m_dropCountLimit) {
        const bool due = m_in > m_out && !(m_options.test(ALG_LEVEL_DROP) && within10Percent(m_in, m_out));
        if (due) {
            report.method = methodDecrease;
            if (m_lastMethod == methodIncrease) {
                if (within10Percent(m_outAtDecrease, m_out))
                    m_resumeFactor = std::min<uint32_t>(m_resumeFactor + 1, 10);
                else
                    m_resumeFactor = 1;
            }
            m_outAtDecrease = m_out;
        } else {
            NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]Decrease ignored,Out:%u, In:%u\n", UI_ARGS, m_out, m_in);
            m_lastAdjustTime = frameTime;
        }
    }
    m_netLevel = level;

    if (report.method == methodNone)
        return;
    if (m_options.test(ALG_ESTBW_TCP) && m_est != 0) {
        if (report.method == methodDecrease)
            report.bandwidth = (report.bandwidth + m_est) / 2;
        else
            report.bandwidth = report.bandwidth * 3 / 4 + m_est / 4;
    }
    NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]NL:%d, Role:%d, BW:%u, Delay:%u, DC:%u, Method:%u, RC:%u\n", UI_ARGS, level,
            static_cast<int>(m_config.role), report.bandwidth, report.delay, m_dropCount, report.method,
            m_resumeFactor);
    UserInfo info = m_options.userInfo();
    m_netInfoProcs(&info, &report);
    if (m_encodeAdjust != nullptr && m_config.role == 0)
        m_encodeAdjust->notifyAdjust(&report);
    m_lastAdjustTime = frameTime;
    m_lastMethod = report.method;
}

int CNAAPolicyImp::dropDefault(uint64_t delay, int level, int stage)
{
    if (stage < 1)
        return 0;
    int n = m_frameQueue->frameSize(level);
    if (m_options.test(ALG_LGOP_REFI))
        n = m_frameQueue->frameSize(levelKey) + m_frameQueue->frameSize(m_options.lgopRefLevel());
    if (n <= 0) {
        if (delay <= m_low)
            m_dropCount = 0;
        return 0;
    }
    if (n >= 2) {
        m_dropCount += 1;
        return m_frameQueue->clearGTLevel(n >= 4 ? level - 1 : level);
    }
    if (m_options.test(ALG_LEVEL_DROP))
        return m_frameQueue->clearGTLevel(m_options.levelDropLevel());
    return 0;
}

int CNAAPolicyImp::dropFluency(uint64_t delay, int level, int stage)
{
    if (stage < 1 || delay < m_bot)
        return 0;
    if (delay > m_top) {
        m_dropCount += 1;
        return m_frameQueue->clearGTLevel(level - 1);
    }
    if (m_options.test(ALG_LEVEL_DROP))
        return m_frameQueue->clearGTLevel(m_options.levelDropLevel());
    return 0;
}

int CNAAPolicyImp::dropRealtime(uint64_t, int level, int stage)
{
    if (stage >= 1) {
        const int dropped = m_frameQueue->clearGTLevel(level - 1);
        m_dropCount = dropped > 0 ? m_dropCount + 1 : 0;
        return dropped;
    }
    if (m_options.test(ALG_LEVEL_DROP) && level == m_options.levelDropLevel())
        return m_frameQueue->clearGTLevel(level);
    return 0;
}

int CNAAPolicyImp::popFrame(FramePtr& frame)
{
    m_mutex.enter();
    if (m_frameQueue == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_frameQueue != NULL");
        m_mutex.leave();
        return -1;
    }
    int result;
    if (!m_frameSource.empty())
        result = m_frameSource(frame);
    else
        result = m_frameQueue->popFrame(frame);
    if (result < 0 || !frame) {
        m_mutex.leave();
        return -1;
    }
    const int length = frame->getLength();
    m_statistics.addOut(length > 0 ? static_cast<uint32_t>(length) : 0);
    m_mutex.leave();
    NAA_LOG(logFrame, "obj:%pUI[%d:%d:%d]pop level:%d, size:%u, seq:%d\n", UI_ARGS, frame->getLevel(),
            static_cast<unsigned>(length), frame->getSequence());
    return result;
}

int CNAAPolicyImp::getFrame(FramePtr& frame)
{
    CGuard guard(m_mutex);
    if (m_frameQueue == nullptr)
        return -1;
    return m_frameQueue->getFrame(frame);
}

void CNAAPolicyImp::setFrameSource(const FrameSource& source)
{
    CGuard guard(m_mutex);
    if (m_frameSource.empty() || source.empty())
        m_frameSource = source;
}

int CNAAPolicyImp::setSendProc(const SendProc& proc)
{
    CGuard guard(m_mutex);
    if (m_sendProc.empty() || proc.empty()) {
        m_sendProc = proc;
        return 0;
    }
    return -1;
}

int CNAAPolicyImp::frameSize(int level)
{
    CGuard guard(m_mutex);
    return m_frameQueue != nullptr ? m_frameQueue->frameSize(level) : -1;
}

int CNAAPolicyImp::dataLength(int level)
{
    CGuard guard(m_mutex);
    return m_frameQueue != nullptr ? m_frameQueue->dataLength(level) : -1;
}

int64_t CNAAPolicyImp::frameDelay()
{
    CGuard guard(m_mutex);
    if (m_frameQueue == nullptr)
        return 0;
    return static_cast<int64_t>(m_frameQueue->frameDelay(naaMilliSecond()));
}

void CNAAPolicyImp::reset()
{
    CGuard guard(m_mutex);
    if (m_frameQueue != nullptr)
        m_frameQueue->reset();
    m_statistics.reset();
}

void CNAAPolicyImp::setUserData(int data)
{
    CGuard guard(m_mutex);
    m_userData = data;
}

int CNAAPolicyImp::getUserData() { return m_userData; }

void CNAAPolicyImp::setShieldLevel(int level)
{
    CGuard guard(m_mutex);
    if (m_frameQueue != nullptr)
        m_frameQueue->setShieldLevel(level);
}

void CNAAPolicyImp::dump(int)
{
    CGuard guard(m_mutex);
    NAA_PRINT(printLevelInfo, "obj:%pUI[%d:%d:%d]%d:%d:%d:%d:%d:%d\n", UI_ARGS, static_cast<int>(m_config.policy),
              m_config.maxQueueDelay, m_config.threshold, m_config.statSlot, m_config.resumeSlot,
              static_cast<int>(m_config.role));
    NAA_PRINT(printLevelInfo, "obj:%pUI[%d:%d:%d]%d:%u:%d:%u:%u:%u:%u:%u:%u:%u:%u:%u:%u\n", UI_ARGS, m_bufferStrategy,
              m_frameRate, m_netLevel, m_in, m_out, m_est, m_low, m_bot, m_med, m_top, m_dropCount, m_dropCountLimit,
              m_resumeFactor);
    m_options.dump();
    if (m_frameQueue != nullptr)
        m_frameQueue->dump();
    if (m_encodeAdjust != nullptr)
        m_encodeAdjust->dump();
}

int CNAAPolicyImp::setAlgorithm(int alg, int state, const unsigned* param, int paramSize)
{
    CGuard guard(m_mutex);
    return m_options.setAlgorithm(alg, state, param, paramSize) ? 0 : -1;
}

void CNAAPolicyImp::enableAlgorithm(int alg) { setAlgorithm(alg, 1, nullptr, 0); }

void CNAAPolicyImp::getBitRates(unsigned& in, unsigned& out)
{
    CGuard guard(m_mutex);
    in = m_in;
    out = m_out;
}

void CNAAPolicyImp::getUserInfo(UserInfo* info)
{
    if (info == nullptr)
        return;
    CGuard guard(m_mutex);
    *info = m_options.userInfo();
}

void CNAAPolicyImp::getConfig(NAAConfig* config)
{
    if (config == nullptr)
        return;
    CGuard guard(m_mutex);
    *config = m_config;
}

int CNAAPolicyImp::getFrameRate()
{
    CGuard guard(m_mutex);
    return static_cast<int>(m_frameRate);
}

int CNAAPolicyImp::setBufferStrategy(int strategy)
{
    CGuard guard(m_mutex);
    m_bufferStrategy = strategy;
    updateDropMethod();
    return 0;
}

int CNAAPolicyImp::setNetInfoProc(const NetInfoProc& proc, bool attach)
{
    if (proc.empty()) {
        NAA_PRINT(printLevelError, "%s field.\n", "!proc.empty()");
        return -1;
    }
    CGuard guard(m_mutex);
    return attach ? m_netInfoProcs.attach(proc, Infra::SignalBase::attachFirstFree)
                  : m_netInfoProcs.detach(proc, false);
}

int CNAAPolicyImp::adjustBufferSize(uint32_t bytes)
{
    CGuard guard(m_mutex);
    if (m_config.maxDataLength != 0)
        return 0;
    if (m_frameQueue == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_frameQueue != NULL");
        return -1;
    }
    m_frameQueue->adjustBufferSize(bytes);
    return 0;
}

CNAAPolicyImp::State CNAAPolicyImp::state()
{
    CGuard guard(m_mutex);
    State s;
    s.congested = m_congested;
    s.netLevel = m_netLevel;
    s.in = m_in;
    s.out = m_out;
    s.est = m_est;
    s.frameRate = m_frameRate;
    s.low = m_low;
    s.bot = m_bot;
    s.med = m_med;
    s.top = m_top;
    s.dropCount = m_dropCount;
    s.dropCountLimit = m_dropCountLimit;
    s.resumeFactor = m_resumeFactor;
    s.lastMethod = m_lastMethod;
    s.bufferStrategy = m_bufferStrategy;
    s.hasEncodeAdjust = m_encodeAdjust != nullptr;
    return s;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
