#include "dvrip/src/live/BandLimitManager.h"

#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "nettransmit/Session.h"

namespace Zolva {
namespace DVRIP {

namespace {

Component::TComPtr<Function::IBandLimit> bandLimit()
{
    return Component::getLocalInstance<Function::IBandLimit>();
}

}  // namespace

CBandLimitManager* CBandLimitManager::instance()
{
    static CBandLimitManager manager;
    return &manager;
}

bool CBandLimitManager::start(NetTransmit::CSession* session, const Function::IBandLimit::SenderInfo& sender,
                              Function::IBandLimit::Proc proc)
{
    Component::TComPtr<Function::IBandLimit> limit = bandLimit();
    if (!limit) {
        DVRIP_WARN("%s:%d, Failed to get BandLimit component!\n", __FILE__, __LINE__);
        return false;
    }
    int bandwidth = 0;
    if (!limit->start(sender, proc, bandwidth)) {
        DVRIP_WARN("%s:%d, IBandLimit start failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (session != nullptr)
        session->setBandwidth(bandwidth);
    return true;
}

bool CBandLimitManager::stop(Function::IBandLimit::Proc proc)
{
    Component::TComPtr<Function::IBandLimit> limit = bandLimit();
    if (!limit) {
        DVRIP_WARN("%s:%d, Failed to get BandLimit component!\n", __FILE__, __LINE__);
        return false;
    }
    if (!limit->stop(proc)) {
        DVRIP_WARN("%s:%d, IBandLimit stop failed!\n", __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
