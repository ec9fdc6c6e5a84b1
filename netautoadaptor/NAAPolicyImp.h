// CNAAPolicyImp: the one implementation of INAAPolicy. Owns the stream's
// options, rate statistics, frame queue and (when the configuration asks
// for encoder adjustment) the encode adjuster. The adaptor manager keeps
// every policy in an indexed array (the CArrayItem<0> base).
#pragma once

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "netautoadaptor/FrameQueue.h"
#include "netautoadaptor/NAAPolicy.h"
#include "netautoadaptor/RandomArray.h"
#include "netautoadaptor/RateStatistics.h"
#include "netautoadaptor/SharedOptions.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CEncodeAdjust;

class CNAAPolicyImp : public INAAPolicy, public CArrayItem<0> {
public:
    explicit CNAAPolicyImp(const UserInfo& info);
    ~CNAAPolicyImp() override;

    int config(const NAAConfig& config) override;
    int pushFrame(FramePtr& frame) override;
    int popFrame(FramePtr& frame) override;
    int getFrame(FramePtr& frame) override;
    void setFrameSource(const FrameSource& source) override;
    int frameSize(int level) override;
    int dataLength(int level) override;
    int64_t frameDelay() override;
    void reset() override;
    void setUserData(int data) override;
    int getUserData() override;
    void setShieldLevel(int level) override;
    void dump(int) override;
    int setAlgorithm(int alg, int state, const unsigned* param, int paramSize) override;
    void enableAlgorithm(int alg) override;
    void getBitRates(unsigned& in, unsigned& out) override;
    void getUserInfo(UserInfo* info) override;
    void getConfig(NAAConfig* config) override;
    int getFrameRate() override;
    int setSendProc(const SendProc& proc) override;
    int setBufferStrategy(int strategy) override;
    int setNetInfoProc(const NetInfoProc& proc, bool attach) override;

    // The manager's share of the frame-buffer budget; ignored while the
    // configuration sets its own maxDataLength.
    int adjustBufferSize(uint32_t bytes);

    static bool checkNAAConfig(const NAAConfig& config);
    // Net level 0..4 of a queue delay against the thresholds.
    int netLevel(uint64_t delay) const;

    // Read-outs for diagnosis and tests (taken under the mutex).
    struct State {
        bool congested;
        int netLevel;
        uint32_t in, out, est, frameRate;
        uint32_t low, bot, med, top;
        uint32_t dropCount, dropCountLimit, resumeFactor, lastMethod;
        int bufferStrategy;
        bool hasEncodeAdjust;
    };
    State state();

private:
    class CLockHelper : public ILockHelper {
    public:
        explicit CLockHelper(Infra::CMutex& mutex) : m_mutex(mutex) {}
        void unlock() override { m_mutex.leave(); }
        void lock() override { m_mutex.enter(); }

    private:
        Infra::CMutex& m_mutex;
    };

    using DropMethod = int (CNAAPolicyImp::*)(uint64_t delay, int level, int stage);

    void updateThresh();
    void updateDropMethod();
    bool isStatLevel(int level) const;
    void adjustEncode(uint64_t frameTime, uint64_t delay);
    void destroyEncodeAdjust(bool restore);
    int dropDefault(uint64_t delay, int level, int stage);
    int dropFluency(uint64_t delay, int level, int stage);
    int dropRealtime(uint64_t delay, int level, int stage);

    Infra::CMutex m_mutex;
    CSharedOptions m_options;
    CEncodeAdjust* m_encodeAdjust = nullptr;
    CRateStatistics m_statistics;
    FrameSource m_frameSource;
    SendProc m_sendProc;
    Infra::TSignal2<UserInfo*, NetInfo*> m_netInfoProcs;
    CLockHelper m_lockHelper;
    int m_userData = 0;
    NAAConfig m_config;
    CFrameQueue* m_frameQueue = nullptr;
    int m_bufferStrategy = 0;
    DropMethod m_dropMethod = nullptr;
    uint32_t m_frameRate = 25;
    bool m_congested = false;
    int m_netLevel = 0;
    uint32_t m_in = 0;
    uint32_t m_out = 0;
    uint32_t m_est = 0;
    uint32_t m_low = 50;
    uint32_t m_bot = 0;
    uint32_t m_med = 0;
    uint32_t m_top = 0;
    uint32_t m_dropCount = 0;
    uint32_t m_dropCountLimit = 4;
    uint32_t m_resumeFactor = 1;
    uint32_t m_outAtDecrease = 0;
    uint32_t m_lastMethod = 0;
    uint64_t m_lastAdjustTime = 0;
    uint64_t m_lastTickTime = 0;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
