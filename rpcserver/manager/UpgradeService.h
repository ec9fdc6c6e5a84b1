// CUpgradeService: the JSON-RPC service "upgrader" of the group "manager":
// an upgrade package streamed in pieces (the binary parts of
// "upgrader.appendData") to the device's one upgrader, executed, and its
// state and progress read back; chip, peripheral, address and serial
// methods besides. One object per session, which counts the bytes its
// session sent since its last prepare.
//
// The upgrader is shared by every session: the session of the latest
// successful prepare owns the upload until it executes or cancels it, or
// ends; pieces, execute and cancel from any other session are refused, so
// two uploads never interleave.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include <cstdint>

#include "app/local/IUpgrader.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CUpgradeService
    : public RPCServer::TRpcService<CUpgradeService, IUpgrader, RPCServer::Binding::session> {
public:
    CUpgradeService();
    ~CUpgradeService() override;

    // A piece of `length` bytes after `received` of `total` stays within
    // the total (no wrap in 32 bits).
    static bool pieceFits(uint32_t length, uint32_t total, uint32_t received);
    // "Progress" of a download: percent of total received, at most 100.
    static uint32_t progress(uint32_t received, uint32_t total);

    // Rows that make one call without parameters and answer its bool.
    template <bool (IUpgrader::*Op)()>
    void call(Call& c);
    // Rows whose operation fills "params".<Key> and answers the bool.
    template <bool (IUpgrader::*Op)(Json::Value&), const char* Key>
    void fill(Call& c);

    void prepare(Call& c);
    void appendData(Call& c);
    void cancel(Call& c);
    void execute(Call& c);
    void getState(Call& c);
    void chooseChip(Call& c);
    void setPeripheralInfos(Call& c);
    void setUrl(Call& c);
    void setFile(Call& c);
    void getUpdateSerial(Call& c);

private:
    // The upload is this session's, or nobody's when `orFree`.
    bool ownsUpload(bool orFree) const;

    const uint64_t m_token;  // names this session as the upload's owner
    // Guarded by the process-wide upload lock.
    uint32_t m_total = 0;     // "totalLength" of the latest appendData
    uint32_t m_received = 0;  // bytes accepted since the last prepare
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
