// CRecordManagerService: the JSON-RPC service "recordManager", alone in its
// group: recording started and stopped per device or channel, its state and
// capabilities, a channel's stream flushed, and record files sent as
// "client.notifyRecordFile" (the information in "params", the frame as the
// binary part) to the subscribers whose filter selects them. Subscriptions
// with equal filters share one attachment to the record manager. One object
// per session; the device records nothing, so every method with an object
// check answers "Invalid Request!" here.
//
// Handlers run on the session's RPC worker threads, several at a time;
// record files arrive on the record manager's thread, through the
// service's gate.
#pragma once

#include <json/value.h>

#include "app/local/IRecordManager.h"
#include "rpcserver/helper/GatedSubscribe.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Record {
namespace RecordSvr {

class CRecordManagerService
    : public RPCServer::TRpcService<CRecordManagerService, IRecordManager, RPCServer::Binding::session> {
public:
    CRecordManagerService();

    // Whether a subscription's filter selects the record file of `info`:
    // one of its "Channels" is the file's channel or -1, and, when it has
    // "Flags", they hold "Manual" or "Timing", or "Event" with one of its
    // "Events" among the file's events, "*" or "All".
    static bool matchRecordFile(const Json::Value& info, const Json::Value& filter);

    void getState(Call& c);
    void startChannel(Call& c);
    void stopChannel(Call& c);
    void attachFileProc(Call& c);
    void detachFileProc(Call& c);
    void flush(Call& c);

    void onRecordFile(const Json::Value& info, const Stream::CMediaFrame& frame);

private:
    // Keyed by the subscription's filter.
    typedef RPCServer::TGatedSubscribe<IRecordManager::FileProc, IRecordManager::FileProcFn, Ptr, Json::Value> Files;

    Files m_files{gate()};
};

} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
