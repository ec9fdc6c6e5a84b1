#include "netautoadaptor/streamchannel/StreamChannel.h"

#include <string>

#include "infra/infra3/Assert.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaClock.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/streamchannel/Assistance.h"
#include "netautoadaptor/streamchannel/Uniform.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::CGuard;
using Infra::printLevelError;
using Infra::printLevelFatal;
using Infra::printLevelInfo;
using Infra::printLevelWarn;

namespace {
const int kSliceBytes = 16384;
const int kFastSlices = 10;
const int kFrameRefresh = 100;
}  // namespace

struct CStreamChannel::Internal {
    FramePtr current;
    Memory::TSharedPtr<INAAPolicy> policy;
    ChannelInfo info;
    UserInfo user;
    ConsumeProc proc;
    Infra::CMutex mutex;
    CUniform* uniform = nullptr;
    CConstrain* constrain = nullptr;
    int state = stateCreated;
    int remain = 0;
    int frameCounter = 0;
    bool wakeOnArrival = false;
    // The last look into the policy found no frame.
    bool drained = false;
    // The worker that ticks the channel, once started.
    std::atomic<CChannelHandler*> worker{nullptr};
};

#define CHN_ARGS static_cast<const void*>(this), m_internal->user.channel, m_internal->user.stream

Memory::TSharedPtr<CStreamChannel> CStreamChannel::create(Memory::TSharedPtr<INAAPolicy>& policy)
{
    ZOLVA_ASSERT(policy.get() != NULL);
    return Memory::TSharedPtr<CStreamChannel>(new CStreamChannel(policy));
}

CStreamChannel::CStreamChannel(Memory::TSharedPtr<INAAPolicy>& policy) : m_internal(new Internal)
{
    m_internal->policy = policy;
    policy->getUserInfo(&m_internal->user);
}

CStreamChannel::~CStreamChannel()
{
    delete m_internal->uniform;
    delete m_internal->constrain;
    delete m_internal;
}

int CStreamChannel::getState()
{
    CGuard guard(m_internal->mutex);
    return m_internal->state;
}

int CStreamChannel::config(const ChannelInfo& info, const ConsumeProc& proc)
{
    if (proc.empty())
        return -1;
    Internal& in = *m_internal;
    {
        CGuard guard(in.mutex);
        in.info = info;
        in.proc = proc;
        if ((info.handlePolicy & HdlUniform) != 0) {
            CUniform::registerFactory();
            if (in.uniform == nullptr)
                in.uniform = createObject<CUniform>("CUniform");
            ZOLVA_ASSERT_MSG(in.uniform != nullptr, "m_uniform");
            in.uniform->init(in.policy->getFrameRate(), info.keyLevel);
        } else if ((info.handlePolicy & HdlConstrain) != 0) {
            CConstrain::registerFactory();
            if (in.constrain == nullptr)
                in.constrain = createObject<CConstrain>("CConstrain");
            ZOLVA_ASSERT_MSG(in.constrain != nullptr, "m_constrain");
            in.constrain->init(info.bandwidth, 500);
        }
    }
    if ((info.sendMode & SendModeSync) != 0)
        CAssistanceImp::instance()->setSlot(50, true);
    return 0;
}

int CStreamChannel::start(const Memory::TSharedPtr<CStreamChannel>& self)
{
    Internal& in = *m_internal;
    if (self.get() != this) {
        NAA_PRINT(printLevelError, "obj:%pchn:%d,stream:%d, different object!\n", CHN_ARGS);
        return -1;
    }
    CGuard guard(in.mutex);
    if (in.proc.empty()) {
        NAA_PRINT(printLevelError, "obj:%pchn:%d,stream:%d, consume proc is empty!\n", CHN_ARGS);
        return -1;
    }
    switch (in.state) {
    case statePaused:
        in.policy->reset();
        in.state = stateRunning;
        break;
    case stateCreated:
        in.state = stateRunning;
        if ((in.info.sendMode & SendModeSync) != 0)
            in.policy->setSendProc(INAAPolicy::SendProc(&CStreamChannel::syncSend, this));
        {
            CChannelHandler* worker = nullptr;
            CAssistanceImp::instance()->addChannel(self, CChannelHandler::TickProc(&CStreamChannel::tick, this),
                                                   CChannelHandler::DumpProc(&CStreamChannel::dumpProc, this),
                                                   CChannelHandler::IdleProc(&CStreamChannel::idle, this), &worker);
            in.worker = worker;
        }
        break;
    case stateRunning:
        NAA_PRINT(printLevelWarn, "obj:%pchn:%d,stream:%d, This channel already started!\n", CHN_ARGS);
        return 0;
    default:
        NAA_PRINT(printLevelFatal, "obj:%pchn:%d,stream%d, assert This channel already closed!\n", CHN_ARGS);
        ZOLVA_ASSERT_MSG(false, "This channel already closed!");
    }
    return 0;
}

void CStreamChannel::setWakeOnArrival(bool on)
{
    {
        CGuard guard(m_internal->mutex);
        m_internal->wakeOnArrival = on;
    }
    notifyArrival();
}

void CStreamChannel::notifyArrival()
{
    if (CChannelHandler* worker = m_internal->worker.load())
        worker->wake();
}

bool CStreamChannel::idle()
{
    CGuard guard(m_internal->mutex);
    const Internal& in = *m_internal;
    if (in.state == statePaused || in.state == stateCreated)
        return true;
    return in.state == stateRunning && in.wakeOnArrival && in.remain == 0 && in.drained;
}

int CStreamChannel::pause()
{
    CGuard guard(m_internal->mutex);
    if (m_internal->state == stateRunning)
        m_internal->state = statePaused;
    else
        NAA_PRINT(printLevelWarn, "obj:%pchn:%d,stream:%d, Can't pause a channel not in running state!\n", CHN_ARGS);
    return 0;
}

int CStreamChannel::close()
{
    CGuard guard(m_internal->mutex);
    if ((m_internal->info.sendMode & SendModeSync) != 0)
        m_internal->policy->setSendProc(INAAPolicy::SendProc());
    m_internal->state = stateClosed;
    // Its worker lets it go at the next tick, asleep or not.
    notifyArrival();
    return 0;
}

int CStreamChannel::tick(int& state)
{
    CGuard guard(m_internal->mutex);
    state = m_internal->state;
    if (m_internal->state != stateRunning)
        return 0;
    if ((m_internal->info.sendMode & SendModeFast) == 0)
        return filterHandler();
    int total = 0;
    for (int i = 0; i < kFastSlices; ++i) {
        const int sent = filterHandler();
        if (sent <= 0)
            break;
        total += sent;
    }
    return total;
}

int CStreamChannel::syncSend(FramePtr&, INAAPolicy::ILockHelper* lock, const UserInfo*)
{
    if (lock != nullptr)
        lock->unlock();
    int sent = 0;
    {
        CGuard guard(m_internal->mutex);
        if (m_internal->state == stateRunning)
            sent = filterHandler();
    }
    if (lock != nullptr)
        lock->lock();
    return sent;
}

int CStreamChannel::filterHandler()
{
    Internal& in = *m_internal;
    int len = in.remain;
    if (in.remain == 0) {
        in.drained = in.policy->popFrame(in.current) < 0 || !in.current;
        if (in.drained)
            return 0;
        const int length = in.current->getLength();
        const int position = in.current->seek(0);
        in.remain = len = length > position ? length - position : 0;
        if (in.uniform != nullptr) {
            if (in.frameCounter++ > kFrameRefresh) {
                in.frameCounter = 0;
                in.uniform->init(in.policy->getFrameRate(), in.info.keyLevel);
            }
            in.uniform->push(in.current->getLevel(), len);
        }
    }
    const bool paced = (in.info.handlePolicy & (HdlUniform | HdlConstrain)) != 0;
    bool lastBlock = false;
    if (paced) {
        if (in.constrain != nullptr)
            lastBlock = in.constrain->acquire(len, naaMilliSecond());
        else if (in.uniform != nullptr)
            lastBlock = in.uniform->nextBlock(len);
    }
    if (len < 1)
        return 0;
    ZOLVA_ASSERT(!in.proc.empty());

    int rounds = paced ? 1 : len / kSliceBytes + 1;
    int budget = len;
    int total = 0;
    do {
        int sent = in.proc(in.current, budget, lastBlock, in.user);
        if (sent == 0 || sent < -1 || total + sent > len)
            break;
        if (sent == -1) {
            NAA_LOG(logDrop, "obj:%pchn:%d,stream:%d, drop current frame, send error!\n", CHN_ARGS);
            sent = budget;
        }
        total += sent;
        budget -= sent;
        in.current->seek(sent);
        --rounds;
    } while (rounds > 0 && budget > 0);

    ZOLVA_ASSERT_MSG(total >= 0 && total <= len, "(ret < 0 || ret <= len)");
    in.remain -= total;
    if (paced) {
        if (in.constrain != nullptr)
            in.constrain->giveBack(len - total, 1);
        else if (in.uniform != nullptr)
            in.uniform->giveBack(len - total, 0);
    }
    // A finished frame is let go at once rather than at the next pop.
    if (in.remain == 0)
        in.current.reset();
    return total;
}

namespace {

std::string handlePolicyText(int policy)
{
    if (policy == 0)
        return "HdlNone ";
    std::string text;
    if ((policy & HdlUniform) != 0)
        text += "HdlUniform ";
    if ((policy & HdlConstrain) != 0)
        text += "HdlConstrain";
    return text;
}

std::string sendModeText(int mode)
{
    if (mode == 0)
        return "SendModeNormal ";
    std::string text;
    if ((mode & SendModeFast) != 0)
        text += "SendModeFast ";
    if ((mode & SendModeSync) != 0)
        text += "SendModeSync";
    return text;
}

const char* srcModeText(int mode)
{
    switch (mode) {
    case SrcModeRT:
        return "SrcModeRT";
    case SrcModeFL:
        return "SrcModeFL";
    case SrcModeNT:
        return "SrcModeNT";
    default:
        return "SrcInvalid";
    }
}

}  // namespace

void CStreamChannel::dumpConfigInformation()
{
    ChannelInfo info;
    UserInfo user;
    {
        CGuard guard(m_internal->mutex);
        info = m_internal->info;
        user = m_internal->user;
    }
    NAAConfig config;
    UserInfo policyUser;
    m_internal->policy->getConfig(&config);
    m_internal->policy->getUserInfo(&policyUser);
    const void* self = static_cast<const void*>(this);
#define DUMP(format, ...) NAA_PRINT(printLevelInfo, format, self __VA_OPT__(, ) __VA_ARGS__)
    DUMP("obj:%p------------------------------------------------\n");
    DUMP("obj:%p-      naastat channel config information      -\n");
    DUMP("obj:%p------------------------------------------------\n");
    DUMP("obj:%p-ChannelId    :%d\n", user.channel);
    DUMP("obj:%p-StreamType   :%d\n", user.stream);
    DUMP("obj:%p-Uid          :%d\n", user.uid);
    DUMP("obj:%p-HandlePolicy :%s\n", handlePolicyText(info.handlePolicy).c_str());
    DUMP("obj:%p-SrcMode      :%s\n", srcModeText(info.srcMode));
    DUMP("obj:%p-Bandwidth    :%d kbps\n", info.bandwidth);
    DUMP("obj:%p-KeyLevel     :%d\n", info.keyLevel);
    DUMP("obj:%p-SendMode     :%s\n", sendModeText(info.sendMode).c_str());
    DUMP("obj:%p------------------------------------------------\n");
    DUMP("obj:%p------------------------------------------------\n");
    DUMP("obj:%p-      naastat policy config information       -\n");
    DUMP("obj:%p------------------------------------------------\n");
    DUMP("obj:%p-ChannelId            :%d\n", policyUser.channel);
    DUMP("obj:%p-StreamType           :%s\n", policyUser.stream == 0 ? "Main" : "Aux");
    DUMP("obj:%p-Uid                  :%d\n", policyUser.uid);
    DUMP("obj:%p-Policy(DropFrame)    :%s\n", (config.policy & DropFrame) != 0 ? "YES" : "NO");
    DUMP("obj:%p-Policy(AdjustBitrate):%s\n", (config.policy & AdjustBitrate) != 0 ? "YES" : "NO");
    DUMP("obj:%p-MaxDelay             :%d(ms)\n", config.maxQueueDelay);
    DUMP("obj:%p-MaxDataLength        :%d(Kbyte)\n", config.maxDataLength);
    DUMP("obj:%p-Threshold            :%d(ms)\n", config.threshold);
    DUMP("obj:%p-StatSlot             :%d(ms)\n", config.statSlot);
    DUMP("obj:%p-ResumeSlot           :%d(ms)\n", config.resumeSlot);
    DUMP("obj:%p------------------------------------------------\n");
#undef DUMP
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
