// CDevStorageService: the JSON-RPC service "devStorage" of the group
// "storage": one object per storage device a client opens (by name or by
// the factory's integer key), with its information, SMART values, bad
// blocks, partitions, formatting, standby, eject, load and hot spare.
#pragma once

#include "app/local/IStorage.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CDevStorageService
    : public RPCServer::TRpcService<CDevStorageService, IDevStorage, RPCServer::Binding::object> {
public:
    CDevStorageService();

    void factoryInstance(Call& c);
    void factoryGetCollect(Call& c);
    void getDeviceInfo(Call& c);
    void addPartition(Call& c);
    void deletePartition(Call& c);
    void formatPartition(Call& c);
    void getBadBlock(Call& c);
    void getSmartValue(Call& c);
    void standby(Call& c);
    void noOperation(Call& c);
    void eject(Call& c);
    void load(Call& c);
    void setAsHotSpare(Call& c);
    void formatDevice(Call& c);
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
