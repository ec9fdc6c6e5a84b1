// INAAPolicy: the adaptation policy behind every stream that a transmit
// session sends to one client link. The session pushes frames in; the
// policy measures the link, drops queued frames by its buffer strategy,
// asks the encoder adjustment to lower or raise the encoder's rates, and
// queues the frame; the stream channel takes frames out. Made by create,
// shared through TSharedPtr, registered with the adaptor manager for its
// life. Thread-safe: one mutex serialises every operation.
#pragma once

#include <cstdint>

#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/IMediaFrame.h"
#include "netautoadaptor/NAATypes.h"

namespace Zolva {
namespace NetAutoAdaptor {

// Encoder-configuration handle of the second create form; not read.
class IEncodeConfig {
public:
    virtual ~IEncodeConfig() = default;
};

enum BufferStrategy {
    strategyDefault = 0,
    strategyFluency = 1,
    strategyRealtime = 2,
};

class INAAPolicy {
public:
    using FramePtr = Memory::TSharedPtr<IMediaFrame>;

    // Lets a send procedure release the policy's mutex around its work.
    class ILockHelper {
    public:
        virtual void unlock() = 0;
        virtual void lock() = 0;
        virtual ~ILockHelper() = default;
    };

    // Pull mode: fills the frame, answers -1 when none is available now.
    using FrameSource = Infra::TFunction1<int, FramePtr&>;
    // Called after every push, with the policy's mutex held; answers the
    // bytes it sent.
    using SendProc = Infra::TFunction3<int, FramePtr&, ILockHelper*, const UserInfo*>;
    using NetInfoProc = Infra::TFunction2<void, UserInfo*, NetInfo*>;

    // Always a policy: a refused default configuration is logged and the
    // policy kept.
    static Memory::TSharedPtr<INAAPolicy> create(const UserInfo& info);
    static Memory::TSharedPtr<INAAPolicy> create(const UserInfo& info,
                                                  const Memory::TSharedPtr<IEncodeConfig>& encodeConfig);

    virtual ~INAAPolicy() = default;

    // Every operation of the base reports "not implemented" (last error
    // 0x10030010) and answers -1, 0 or false.
    virtual int config(const NAAConfig& config);
    virtual int pushFrame(FramePtr& frame);
    virtual int popFrame(FramePtr& frame);
    virtual int getFrame(FramePtr& frame);
    virtual void setFrameSource(const FrameSource& source);
    virtual int frameSize(int level);
    virtual int dataLength(int level);
    virtual int64_t frameDelay();
    virtual void reset();
    virtual void noOperation(int, int, int, int);
    virtual void setUserData(int data);
    virtual int getUserData();
    virtual void setShieldLevel(int level);
    virtual void dump(int);
    virtual int setAlgorithm(int alg, int state, const unsigned* param, int paramSize);
    virtual void enableAlgorithm(int alg);
    virtual void getBitRates(unsigned& in, unsigned& out);
    virtual void getUserInfo(UserInfo* info);
    virtual void getConfig(NAAConfig* config);
    virtual int getFrameRate();
    virtual int setSendProc(const SendProc& proc);
    virtual int setBufferStrategy(int strategy);
    virtual int setNetInfoProc(const NetInfoProc& proc, bool attach);

protected:
    INAAPolicy() = default;
    INAAPolicy(const INAAPolicy&) = delete;
    INAAPolicy& operator=(const INAAPolicy&) = delete;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
