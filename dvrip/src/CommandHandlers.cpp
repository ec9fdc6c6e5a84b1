#include "dvrip/src/CommandHandlers.h"

#include <mutex>

#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/control/CmdsCtrlProc.h"
#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/account/CmdsAccount.h"
#include "dvrip/src/auth/CmdsUserLogin.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/NetworkRecords.h"
#include "dvrip/src/devtest/CmdsTestDevice.h"
#include "dvrip/src/filetransfer/CmdsDownloadFile.h"
#include "dvrip/src/filetransfer/CmdsTransmitFile.h"
#include "dvrip/src/keyboard/CmdsNetKeyBoard.h"
#include "dvrip/src/overlay/CmdsInfoProc.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/record/CmdsRecDownload.h"
#include "dvrip/src/sharecom/CmdsShareCom.h"
#include "dvrip/src/talk/CmdsOnAudioData.h"
#include "dvrip/src/upgrade/CmdsSysUpdate.h"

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
        setCompatHandlerMaker(compatSlotAccount, &makeAccount);
        setCompatHandlerMaker(compatSlotSysUpdate, &makeSysUpdate);
        setCompatHandlerMaker(compatSlotDownloadFile, &makeDownloadFile);
        setCompatHandlerMaker(compatSlotTransmitFile, &makeTransmitFile);
        setCompatHandlerMaker(compatSlotTestDevice, &makeTestDevice);
        setCompatHandlerMaker(compatSlotOnAudioData, &makeOnAudioData);
        setCompatHandlerMaker(compatSlotNetKeyBoard, &makeNetKeyBoard);
        setCompatHandlerMaker(compatSlotInfoProc, &makeInfoProc);
        setCompatHandlerMaker(compatSlotShareCom, &makeShareCom);
        setCompatHandlerMaker(compatSlotDVRInfo, &makeDVRInfo);
        setCompatHandlerMaker(compatSlotRecDownload, &makeRecDownload);
        setCompatHandlerMaker(compatSlotF6Process, &makeF6Process);
        installUserUrlCleanup();
        Config::installNetRecordAccess();
        CNetWorkService::addLoopHook(&startEventCenter);
    });
}

}  // namespace DVRIP
}  // namespace Zolva
