// CmdsTransmitFile: upload of a traffic black or white list (command 0xD1):
// a description (list type, cover or append, length), data messages
// written to a file of the list folder, and an end that has the list loader
// load the file on its thread and report the result.
//
// One upload runs in the process at a time: the handler that described it
// owns it until its end is refused, its load reports, or its connection
// closes; nothing another handler does frees it.
//
// One per connection, made on its first 0xD1 and deleted with it. Requests
// run on the DVRIP service thread, the load result on the loader's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dvrip/src/core/CommandOperation.h"
#include "dvrip/src/filetransfer/ListFile.h"

namespace Zolva {
namespace DVRIP {

class CLoadExportBlackWhite;

class CmdsTransmitFile : public CCommandOperation {
public:
    // The largest list file a peer may announce.
    static constexpr uint32_t maxFileLength = 64u << 20;

    explicit CmdsTransmitFile(conn* c);
    ~CmdsTransmitFile() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // Whether any handler owns the upload (tests).
    static bool uploadBusy();

private:
    enum Phase { phaseIdle, phaseReceiving, phaseLoading };

    void onDescribe();
    void onData();
    // False when the end was answered already (a load started).
    bool onEnd();
    bool parseDescribePacket();
    void sendStateBack(int result);
    // Gives the upload up: file closed and removed, ownership freed.
    void abandon();
    void sendReply();

    const uint64_t m_token;
    std::atomic<int> m_phase;
    std::string m_path;
    uint32_t m_announced;
    uint32_t m_received;
    bool m_writeFailed;
    int32_t m_action;
    CListFile m_file;
    // Bytes 12..15 of the end request, echoed by the load result.
    uint8_t m_endTag[4];
    std::unique_ptr<CLoadExportBlackWhite> m_loader;
};

COperation* makeTransmitFile(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
