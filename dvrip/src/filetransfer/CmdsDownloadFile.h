// CmdsDownloadFile: download of a traffic black or white list (command
// 0xD2): a start has the list loader export the list to a file of the list
// folder; from the loader's thread the file is announced, sent in chunks of
// 1024 bytes and removed. A stop, or the end of the connection, ends the
// sending.
//
// One per connection, made on its first 0xD2 and deleted with it. Start and
// stop run on the DVRIP service thread, the export and the chunks on the
// loader's thread; they share only the atomic transfer state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dvrip/src/core/CommandOperation.h"

namespace Zolva {
namespace DVRIP {

class CLoadExportBlackWhite;
class CListFile;

class CmdsDownloadFile : public CCommandOperation {
public:
    // How long a chunk waits for room in a send queue that the peer does
    // not drain before the transfer ends (10 s unless a test sets another).
    static void setSendWait(unsigned int ms);

    explicit CmdsDownloadFile(conn* c);
    ~CmdsDownloadFile() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

private:
    enum Transfer { transferExporting = 0, transferSending = 1, transferIdle = 2 };

    void onStart();
    void onStop();
    bool analysePacket();
    void sendFileBack(int result);
    // The chunks; false when the transfer ended before the file did.
    bool returnFile(uint8_t* header, CListFile& file);
    // Queues one message, waiting while the queue is full; false when it
    // could not be queued in time or the transfer was stopped meanwhile.
    bool queue(const uint8_t* data, uint32_t length);

    std::atomic<int> m_transfer;
    // Set while the handler goes away: nothing more is sent.
    std::atomic<bool> m_closing;
    std::string m_path;
    int32_t m_fileLength;
    int32_t m_sentLength;
    // Bytes 12..15 of the start request, echoed by the loader's replies.
    uint8_t m_startTag[4];
    std::unique_ptr<CLoadExportBlackWhite> m_loader;
};

COperation* makeDownloadFile(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
