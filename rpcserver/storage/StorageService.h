// CStorageService: the JSON-RPC service "storage" of the group "storage":
// the device's storage as a whole (devices, groups, directories, file
// marks, NAS and iSCSI, time bounds, bitmaps, capabilities, tank
// information) and the record-information subscriptions, whose events
// reach the session as "client.notifyRecordInfo".
//
// Subscriptions share one record per non-zero proc (counted); each record
// holds one attachment of the service's procedure, given back when its
// count ends or the service goes.
#pragma once

#include <cstdint>
#include <vector>

#include "app/local/IStorage.h"
#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/storage/IStorageFunc.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CStorageService : public RPCServer::TRpcService<CStorageService, IStorage, RPCServer::Binding::session> {
public:
    // Longest "channelList" of getBitmap.
    static constexpr Json::ArrayIndex kMaxBitmapChannels = 1024;

    CStorageService();
    ~CStorageService() override;

    int Init(const Json::Value& login) override;

    void checkOnly(Call& c);
    void markFile(Call& c);
    void getPortInfo(Call& c);
    void getStreamUri(Call& c);
    void testNAS(Call& c);
    void getBitmap(Call& c);
    void getNASServerStatus(Call& c);
    void getiSCSITargets(Call& c);
    void attachRecordInfo(Call& c);
    void detachRecordInfo(Call& c);
    void preciseMarkFile(Call& c);
    void getBoundTimeEx(Call& c);
    void getBitmapEx(Call& c);
    void getTankInfo(Call& c);

    // The component's event, one notification per subscription.
    void onRecordInfo(const Json::Value& info);

private:
    struct Subscription {
        uint32_t proc;
        uint32_t sid;
        int32_t id;
        int32_t count;
        Ptr attachedTo;
    };

    // The first record of a non-zero proc, or end().
    std::vector<Subscription>::iterator findProc(uint32_t proc);
    // Asks the component for the procedure back: false (reported) when it
    // keeps it.
    bool giveBack(const Ptr& attachedTo);

    Component::TComPtr<StorageFunc::IStorage> m_func;  // set by Init only
    // Attach and detach, with their component calls, one at a time.
    Infra::CMutex m_attachLock;
    // The list, also walked by the notifications.
    Infra::CMutex m_listLock;
    std::vector<Subscription> m_subscriptions;
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
