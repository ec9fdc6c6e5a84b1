// CmdsRecDownload: the record transfer commands of one logged-in main
// connection: start by time (0xC2 download, 0xCB playback), stop (0xC9),
// position (0xCA), pause and resume (0xCC) and speed (0xCE). A start finds
// the recorded file through the media-file finder and the storage's
// directories, then drives the channel's record reader. No command is
// answered except the refusal of a start or position without the right.
//
// One per connection, made on its first transfer command and deleted with
// it; runs on the DVRIP service thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/local/IStorage.h"
#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace Storage {
class CStreamReader;
}

namespace DVRIP {

struct LocateRequest;

class CmdsRecDownload : public CCommandOperation {
public:
    static constexpr int readerCount = 1024;
    enum ReaderState : uint8_t { readerStopped = 0, readerStarted = 1, readerPaused = 2 };

    explicit CmdsRecDownload(conn* c);
    ~CmdsRecDownload() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // The 0-based channel a request names (header byte 8, with byte 2 as
    // the high byte on devices of 256 channels or more); -1 and below name
    // none.
    static int requestChannel(const uint8_t* request, int channelCount);

    // Made on first use; null for a channel outside the table.
    Storage::CStreamReader* getStreamReader(int ch);
    bool locateRecordFile(const LocateRequest& request);
    // end: null when the request names no end.
    bool startTransRecordFile(int ch, const Infra::SystemTime& start, const Infra::SystemTime* end);
    bool stopTransRecordFile(int ch);
    bool pauseTransRecordFile(int ch);
    bool resumeTransRecordFile(int ch);
    bool ctlPlayTransRecordFile(int ch);
    bool ctlSpeedTransRecordFile(int ch);

    int readerState(int ch) const { return ch >= 0 && ch < readerCount ? m_states[ch] : static_cast<int>(readerStopped); }
    const std::string& currentFile() const { return m_curFile; }
    // 1 after a playback start (0xCB), 2 after a download start (0xC2).
    int transferKind() const { return m_transKind; }

private:
    void startTransfer(int ch);

    Component::TComPtr<Storage::IMediaFileFind> m_finder;
    std::string m_curFile;
    std::unique_ptr<Storage::CStreamReader> m_readers[readerCount];
    uint8_t m_states[readerCount] = {};
    int m_transKind = 0;
    std::map<int, Infra::SystemTime> m_startTimes;
};

COperation* makeRecDownload(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
