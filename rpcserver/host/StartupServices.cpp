#include "rpcserver/host/StartupServices.h"

#include "rpcserver/comm/AlarmService.h"
#include "rpcserver/comm/CommGroup.h"
#include "rpcserver/comm/PtzService.h"
#include "rpcserver/func/FuncGroup.h"
#include "rpcserver/func/MonitorTransSenderService.h"
#include "rpcserver/func/OSDManagerService.h"
#include "rpcserver/func/PlayTransSenderService.h"
#include "rpcserver/intelli/DevVideoAnalyseService.h"
#include "rpcserver/intelli/IntelliGroup.h"
#include "rpcserver/intelli/IntelliServices.h"
#include "rpcserver/intelli/VideoStatServerService.h"
#include "rpcserver/manager/ConfigManagerService.h"
#include "rpcserver/manager/ConsoleService.h"
#include "rpcserver/manager/DockUserService.h"
#include "rpcserver/manager/EventManagerService.h"
#include "rpcserver/manager/InterVideoService.h"
#include "rpcserver/manager/LocalesService.h"
#include "rpcserver/manager/LogService.h"
#include "rpcserver/manager/ManagerGroup.h"
#include "rpcserver/manager/PrintLogService.h"
#include "rpcserver/manager/SystemOperatorService.h"
#include "rpcserver/manager/UpgradeService.h"
#include "rpcserver/manager/UserManagerService.h"
#include "rpcserver/media/DetectServices.h"
#include "rpcserver/media/DevAudioEncodeService.h"
#include "rpcserver/media/DevAudioInputService.h"
#include "rpcserver/media/DevVideoEncodeService.h"
#include "rpcserver/media/DevVideoInputService.h"
#include "rpcserver/media/DevVideoOutputService.h"
#include "rpcserver/media/EncodeManagerService.h"
#include "rpcserver/media/LensManagerService.h"
#include "rpcserver/media/MediaGroup.h"
#include "rpcserver/media/SpeakService.h"
#include "rpcserver/netapp/CertDdnsServices.h"
#include "rpcserver/netapp/DevDiscoveryService.h"
#include "rpcserver/netapp/MobileServices.h"
#include "rpcserver/netapp/NetAppGroup.h"
#include "rpcserver/netapp/NetAppService.h"
#include "rpcserver/record/RecordGroup.h"
#include "rpcserver/record/RecordManagerService.h"
#include "rpcserver/securityapp/SecurityAppGroup.h"
#include "rpcserver/storage/DevStorageService.h"
#include "rpcserver/storage/FtpTestService.h"
#include "rpcserver/storage/MediaFileFindService.h"
#include "rpcserver/storage/MediaFileService.h"
#include "rpcserver/storage/StorageService.h"
#include "rpcserver/storage/WorkDirectoryService.h"
#include "rpcserver/storage/StorageGroup.h"
#include "rpcserver/vehicle/VehicleGroup.h"
#include "rpcserver/videoinanalyse/VideoInAnalyseGroup.h"
#include "rpcserver/videoinanalyse/VideoInAnalyseService.h"

namespace Zolva {
namespace RPCServer {

namespace {

template <class Supplier, Supplier* (*make)()>
RPCFramework::CServiceSupplier* makeSupplier()
{
    return make();
}

// The network-application group is "netApp"; its supplier's key is
// "netapp". Nothing looks a supplier up by key: the server matches the
// group against each route map.
const SupplierEntry kSuppliers[] = {
    {"manager", &makeSupplier<Manager::ManagerSvr::CManagerSupplier, &Manager::ManagerSvr::createManagerSupplier>},
    {"media", &makeSupplier<Media::MediaSvr::CMediaSupplier, &Media::MediaSvr::createMediaSupplier>},
    {"netapp", &makeSupplier<NetApp::NetAppSvr::CNetAppSupplier, &NetApp::NetAppSvr::createNetAppSupplier>},
    {"comm", &makeSupplier<Comm::CommSvr::CCommSupplier, &Comm::CommSvr::createCommSupplier>},
    {"storage", &makeSupplier<Storage::StorageSvr::CStorageSupplier, &Storage::StorageSvr::createStorageSupplier>},
    {"Intelli", &makeSupplier<Intelli::IntelliSvr::CIntelliSupplier, &Intelli::IntelliSvr::createIntelliSupplier>},
    {"recordManager",
     &makeSupplier<Record::RecordSvr::CRecordManagerSupplier, &Record::RecordSvr::createRecordManagerSupplier>},
    {"VideoInAnalyse", &makeSupplier<VideoInAnalyse::VideoInAnalyseSvr::CVideoInAnalyseSupplier,
                                     &VideoInAnalyse::VideoInAnalyseSvr::createVideoInAnalyseSupplier>},
    // Their creation functions register the groups' own services.
    {"Vehicle", &makeSupplier<Vehicle::VehicleSvr::CVehicleSupplier, &Vehicle::VehicleSvr::createVehicleSupplier>},
    {"Func", &makeSupplier<Func::FuncSvr::CFuncSupplier, &Func::FuncSvr::createFuncSupplier>},
    {"SecurityApp", &makeSupplier<SecurityApp::SecurityAppSvr::CSecurityAppSupplier,
                                  &SecurityApp::SecurityAppSvr::createSecurityAppSupplier>},
};

using Comm::CommSvr::CAlarmService;
using Manager::ManagerSvr::CConfigManagerService;
using Manager::ManagerSvr::CConsoleService;
using Manager::ManagerSvr::CDockUserManagerService;
using Manager::ManagerSvr::CEventManagerService;
using Manager::ManagerSvr::CInterVideoService;
using Manager::ManagerSvr::CLocalesService;
using Manager::ManagerSvr::CLogService;
using Manager::ManagerSvr::CPrintLogService;
using Manager::ManagerSvr::CSystemOperatorService;
using Manager::ManagerSvr::CUpgradeService;
using Manager::ManagerSvr::CUserManagerService;
using Func::FuncSvr::CMonitorTransSenderService;
using Func::FuncSvr::COSDManagerService;
using Func::FuncSvr::CPlayTransSenderService;
using Intelli::IntelliSvr::CDevVideoAnalyseService;
using Intelli::IntelliSvr::CHeatMapService;
using Intelli::IntelliSvr::CIntelliService;
using Intelli::IntelliSvr::CVideoStatServerService;
using Media::MediaSvr::CDevAudioDetectService;
using Media::MediaSvr::CDevVideoDetectService;
using Media::MediaSvr::CDevAudioEncodeService;
using Media::MediaSvr::CDevAudioInputService;
using Media::MediaSvr::CDevAudioOutService;
using Media::MediaSvr::CDevVideoEncodeService;
using Media::MediaSvr::CDevVideoInputService;
using Media::MediaSvr::CDevVideoOutputService;
using Media::MediaSvr::CEncodeManagerService;
using Media::MediaSvr::CLensManagerService;
using Media::MediaSvr::CSpeakService;
using Media::MediaSvr::CVideoProcessManagerService;
using Record::RecordSvr::CRecordManagerService;
using Storage::StorageSvr::CDevStorageService;
using Storage::StorageSvr::CFtpTestService;
using Storage::StorageSvr::CMediaFileFindService;
using Storage::StorageSvr::CMediaFileService;
using Storage::StorageSvr::CStorageService;
using Storage::StorageSvr::CWorkDirectoryService;
using VideoInAnalyse::VideoInAnalyseSvr::CVideoInAnalyseService;

// Rows without a creator name services this program does not have yet.
const ServiceEntry kServices[] = {
    {"manager", "configManager", &createService<CConfigManagerService>},
    {"manager", "console", &createService<CConsoleService>},
    {"manager", "eventManager", &createService<CEventManagerService>},
    {"manager", "IntervideoManager", &createService<CInterVideoService>},
    {"manager", "locales", &createService<CLocalesService>},
    {"manager", "log", &createService<CLogService>},
    {"manager", "printLog", &createService<CPrintLogService>},
    {"manager", "magicBox", &createService<CSystemOperatorService>},
    {"manager", "upgrader", &createService<CUpgradeService>},
    {"manager", "userManager", &createService<CUserManagerService>},
    {"manager", "DockUser", &createService<CDockUserManagerService>},
    {"Func", "OSDManager", &createService<COSDManagerService>},
    {"recordManager", "recordManager", &createService<CRecordManagerService>},
    {"media", "devAudioDetect", &createService<CDevAudioDetectService>},
    {"media", "devAudioEncode", &createService<CDevAudioEncodeService>},
    {"media", "devAudioInput", &createService<CDevAudioInputService>},
    {"media", "devAudioOutput", &createService<CDevAudioOutService>},
    {"media", "devVideoDetect", &createService<CDevVideoDetectService>},
    {"media", "devVideoEncode", &createService<CDevVideoEncodeService>},
    {"media", "devVideoInput", &createService<CDevVideoInputService>},
    {"media", "devVideoOutput", &createService<CDevVideoOutputService>},
    {"media", "encode", &createService<CEncodeManagerService>},
    {"media", "speak", &createService<CSpeakService>},
    {"media", "LensManager", &createService<CLensManagerService>},
    {"media", "VideoProcessManager", &createService<CVideoProcessManagerService>},
    {"netApp", "ddnsClient", &createService<NetApp::NetAppSvr::CDDNSClientService>},
    {"netApp", "deviceDiscovery", &createService<NetApp::NetAppSvr::CDevDiscoveryService>},
    {"netApp", "netApp", &createService<NetApp::NetAppSvr::CNetAppService>},
    {"netApp", "UPnPPortmap", &createService<NetApp::NetAppSvr::CUpnpPortMapService>},
    {"netApp", "mobile", &createService<NetApp::NetAppSvr::CMobileService>},
    {"netApp", "Nat", &createService<NetApp::NetAppSvr::CNATService>},
    {"netApp", "CertManager", &createService<NetApp::NetAppSvr::CCertManagerService>},
    {"storage", "devStorage", &createService<CDevStorageService>},
    {"storage", "mediaFileFind", &createService<CMediaFileFindService>},
    {"storage", "mediaFile", &createService<CMediaFileService>},
    {"storage", "storage", &createService<CStorageService>},
    {"storage", "workDirectory", &createService<CWorkDirectoryService>},
    {"storage", "FtpTest", &createService<CFtpTestService>},
    {"comm", "alarm", &createService<CAlarmService>},
    {"comm", "ptz", &createService<Comm::CommSvr::CPtzService>},
    {"Intelli", "devVideoAnalyse", &createService<CDevVideoAnalyseService>},
    {"Intelli", "HeatMap", &createService<CHeatMapService>},
    {"Intelli", "intelli", &createService<CIntelliService>},
    {"Intelli", "videoStatServer", &createService<CVideoStatServerService>},
    {"VideoInAnalyse", "VideoInAnalyse", &createService<CVideoInAnalyseService>},
    {"Func", "PlayTransSender", &createService<CPlayTransSenderService>},
    {"Func", "MonitorTransSender", &createService<CMonitorTransSenderService>},
};

} // namespace

const SupplierEntry* startupSuppliers(size_t& count)
{
    count = sizeof(kSuppliers) / sizeof(kSuppliers[0]);
    return kSuppliers;
}

const ServiceEntry* startupServices(size_t& count)
{
    count = sizeof(kServices) / sizeof(kServices[0]);
    return kServices;
}

} // namespace RPCServer
} // namespace Zolva
