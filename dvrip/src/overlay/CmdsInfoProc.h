// CmdsInfoProc: custom text on a channel's picture (0x61): a channel title
// (type 1) or a backup title (type 2), handed to the overlay compact and
// answered with one 0x61 header whose byte 16 is 0 (done), 2 (failed) or
// 1 (no right).
//
// One per connection, made on its first 0x61 and deleted with it; runs on
// the DVRIP service thread. Keeps nothing between requests.
#pragma once

#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {
class IOverlayCustomInfoCompact;
}

namespace DVRIP {

class CmdsInfoProc : public CCommandOperation {
public:
    enum Result : uint8_t { resultDone = 0, resultNoRight = 1, resultFailed = 2 };
    // The longest backup title: its buffer keeps one byte for the end.
    static constexpr uint32_t backupTitleMax = 1023;

    explicit CmdsInfoProc(conn* c);

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

private:
    Component::TComPtr<Zolva2ProtocolCompact::IOverlayCustomInfoCompact> overlayCompact();
    bool OnSetTitle();
    bool SetBackupTitle();
    void reply(uint8_t result);
};

COperation* makeInfoProc(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
