// CWorkDirectoryService: the JSON-RPC service "workDirectory" of the group
// "storage": one object per recording folder a client opens by name, with
// its time bounds, bitmaps, path, group, space and state; getCollect lists
// the folders through the device's storage.
#pragma once

#include "app/local/IStorage.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CWorkDirectoryService
    : public RPCServer::TRpcService<CWorkDirectoryService, IWorkDirectory, RPCServer::Binding::object> {
public:
    CWorkDirectoryService();

    void factoryInstance(Call& c);
    void factoryGetCollect(Call& c);
    void getBoundTime(Call& c);
    void refreshTime(Call& c);
    void getBitmap(Call& c);
    void getPath(Call& c);
    void setGroup(Call& c);
    void getGroup(Call& c);
    void getFreeSpace(Call& c);
    void getTotalSpace(Call& c);
    void getBitmapEx(Call& c);
    void getSpaceInfoByFileType(Call& c);
    void getFileNumber(Call& c);
    void getStorageInfoByFileType(Call& c);
    void getSpecialVideoInfo(Call& c);
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
