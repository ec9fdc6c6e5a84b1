#include "dvrip/src/CommandHandlers.h"

#include <mutex>

#include "dvrip/src/AppEventCenter.h"
#include "dvrip/src/CmdsCtrlProc.h"
#include "dvrip/src/CompatFilter.h"
#include "dvrip/src/NetWorkService.h"
#include "dvrip/src/auth/CmdsUserLogin.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"

namespace Zolva {
namespace DVRIP {

namespace {

COperation* makeUserLogin(conn* c)
{
    return new CmdsUserLogin(c);
}

void startEventCenter()
{
    CAppEventCenter::instance()->start();
}

}  // namespace

void initCommandHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setCompatHandlerMaker(compatSlotUserLogin, &makeUserLogin);
        setCompatHandlerMaker(compatSlotCtrlProc, &makeCtrlProc);
        setCompatHandlerMaker(compatSlotConfigUpdate, &makeConfigUpdate);
        installUserUrlCleanup();
        CNetWorkService::addLoopHook(&startEventCenter);
    });
}

}  // namespace DVRIP
}  // namespace Zolva
