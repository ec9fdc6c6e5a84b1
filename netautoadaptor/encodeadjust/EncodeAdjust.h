// CEncodeAdjust: turns its policy's network reports into changes of the
// encoder's bit rate and frame rate. Owns one adjustment algorithm and
// holds the encoder bridge; the group manager arbitrates between adjusters
// that share an encoder or a client and runs the adjustments on its thread.
// Owned by its policy. CArrayItem<0>: its place in a source group,
// CArrayItem<1>: its place in a user group.
#pragma once

#include <cstdint>

#include "infra/component/ComPtr.h"
#include "netautoadaptor/NAATypes.h"
#include "netautoadaptor/RandomArray.h"
#include "netautoadaptor/SimpleFactory.h"
#include "netautoadaptor/encodeadjust/INAAVideoEnc.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CAdjustAlg;
class CSharedOptions;

class CEncodeAdjust : public CArrayItem<0>, public CArrayItem<1> {
public:
    class CFactory : public ISimpleFactory {
    public:
        CFactory();
        ~CFactory() override;
        CEncodeAdjust* create(CSharedOptions* options);
    };
    // Makes the factory (once) and so registers "CEncodeAdjust".
    static void registerFactory();

    explicit CEncodeAdjust(CSharedOptions* options);
    virtual ~CEncodeAdjust();
    CEncodeAdjust(const CEncodeAdjust&) = delete;
    CEncodeAdjust& operator=(const CEncodeAdjust&) = delete;

    // Once, right after creation, with AdjustBitrate and optionally
    // AdjustFramerate.
    virtual bool setPolicy(uint32_t policy);
    // Queues the report for the group manager's thread.
    virtual bool notifyAdjust(NetInfo* report);
    // On the group manager's thread.
    virtual bool executeAdjust(NetInfo* report);
    virtual int fidelity();
    virtual bool testForceSync();
    // Back to the configured format, when this adjuster alone drives it.
    virtual bool restore();
    virtual void dump();

    const UserInfo& userInfo() const;
    bool hasBridge() const { return static_cast<bool>(m_videoEnc); }

private:
    bool init();
    bool update();
    bool readRange(VideoFormat& min, VideoFormat& max);

    CSharedOptions* m_options;
    CAdjustAlg* m_adjustAlg = nullptr;
    Component::TComPtr<INAAVideoEnc> m_videoEnc;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
