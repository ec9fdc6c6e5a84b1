#include "dvrip/src/DVRIPExtensions.h"

#include <mutex>

#include "dvrip/src/alarm/AlarmCenter.h"
#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/DvripConsole.h"
#include "dvrip/src/alarm/IAlarmCenter.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/core/NetWorkService.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {
namespace {

void startAlarmCenter()
{
    Component::TComPtr<Zolva2ProtocolCompact::IAlarmCenter> center =
        Component::getLocalInstance<Zolva2ProtocolCompact::IAlarmCenter>();
    if (center) {
        center->start();
    }
}

void registerConsoleCommands()
{
    CDvripConsole::registerCommands();
}

void startLogManager()
{
    CLogManager::instance()->start();
}

void startAutoRegistration()
{
    CAutoRegisterManager::instance()->start();
}

void autoRegLinkClosed(int index)
{
    CAutoRegisterManager::instance()->onConnClosed(index);
}

} // namespace

void initDVRIPExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initAlarmCenterFactory();
        CNetWorkService::addStartHook(&startAlarmCenter);
        CNetWorkService::addStartHook(&registerConsoleCommands);
        CNetWorkService::addStartHook(&startLogManager);
        CNetWorkService::addLoopHook(&startAutoRegistration);
        CNetWorkService::setAutoRegClosedProc(&autoRegLinkClosed);
    });
}

} // namespace DVRIP
} // namespace Zolva
