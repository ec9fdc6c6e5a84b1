#include "dvrip/src/DVRIP.h"

#include "dvrip/src/core/NetWorkService.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

namespace {
bool notImplemented()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}
}  // namespace

bool IDVRIP::initNetTran(const NetTranConfig&)
{
    return notImplemented();
}

bool IDVRIP::setNetConfig(const NetConfig&)
{
    return notImplemented();
}

bool IDVRIP::start()
{
    return notImplemented();
}

bool IDVRIP::stop()
{
    return notImplemented();
}

bool IDVRIP::reserved9()
{
    return notImplemented();
}

bool IDVRIP::reserved10()
{
    return notImplemented();
}

CDVRIP* CDVRIP::instance()
{
    static CDVRIP dvrip;
    return &dvrip;
}

void CDVRIP::destroy()
{
    // A process-wide object: the last release does not end it.
}

Infra::CVersion CDVRIP::getVersion()
{
    return Infra::CVersion("DVRIP", 1, 0, 0, "$Rev: 23572 $", "Jul 24 2017");
}

bool CDVRIP::initNetTran(const NetTranConfig& config)
{
    return CNetWorkService::instance()->initNetTran(config);
}

bool CDVRIP::setNetConfig(const NetConfig& config)
{
    return CNetWorkService::instance()->setNetConfig(config);
}

bool CDVRIP::start()
{
    return CNetWorkService::instance()->start();
}

bool CDVRIP::stop()
{
    return CNetWorkService::instance()->stop();
}

CDVRIPFactory::CDVRIPFactory()
{
    registerFactory(IDVRIP::iid());
}

CDVRIPFactory::~CDVRIPFactory()
{
    unregisterFactory(IDVRIP::iid());
}

Component::IUnknown* CDVRIPFactory::create()
{
    return CDVRIP::instance();
}

void initDVRIPFactory()
{
    // Made on the first call and destroyed (unregistered) at exit.
    static CDVRIPFactory factory;
}

}  // namespace DVRIP
}  // namespace Zolva
