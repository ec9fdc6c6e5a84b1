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

#include "app/local/IStorage.h"
#include "rpcserver/helper/GatedAttachments.h"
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
    // Two subscriptions are one record when their procs are the same and
    // not 0.
    struct SameProc {
        bool operator()(uint32_t a, uint32_t b) const { return a != 0 && a == b; }
    };
    // One record per proc, counted, holding one attachment of onRecordInfo;
    // its data is the "id" of the attach that made it.
    typedef RPCServer::TGatedAttachments<IStorage::RecordInfoProc, Ptr, uint32_t, int32_t, SameProc> Records;

    static bool detachRecordInfoFrom(const Ptr& storage, const uint32_t& proc, const IStorage::RecordInfoProc& notify);

    Component::TComPtr<StorageFunc::IStorage> m_func;  // set by Init only
    Records m_records{gated(&CStorageService::onRecordInfo), &CStorageService::detachRecordInfoFrom, "storage"};
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
