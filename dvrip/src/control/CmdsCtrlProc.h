// CmdsCtrlProc: the control commands of one DVRIP connection: upgrade-tool
// login (0x10), PTZ (0x12), screen split (0x17), network alarm inputs
// (0x1A), alarm outputs (0x1B), device control (0x60), forced I-frame
// (0x80), simulated keys (0x99), record control (0xC5) and the binding of
// the connection as a media sub-connection (0xF1).
//
// One per connection, made on its first control command and deleted with
// it; runs on the DVRIP service thread. Keeps nothing between requests.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/core/CommandOperation.h"

namespace Zolva {
namespace DVRIP {

class CmdsCtrlProc : public CCommandOperation {
public:
    explicit CmdsCtrlProc(conn* c);
    ~CmdsCtrlProc() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // "SliptMode:<n>\r\nSubMode:<m>" -> split-mode code and sub-mode.
    static bool getSplitMode(const char* text, size_t length, int32_t& mode, int32_t& subMode);
    // The bytes between the first `begin` and the first `end` after it (no
    // terminator added, at most `capacity`); -1 when a marker is missing.
    static int getMidStr(const char* str, char* dst, size_t capacity, const char* begin, const char* end);
    // The 512-byte address record of an "IP:...\r\nSubMask:..." text.
    static bool parseIP(const uint8_t* ext, size_t length, uint8_t* record);
    // Windows virtual-key code of a simulated key, 0 for none.
    static int keyCodeOf(uint8_t key);

private:
    int OnUpdateToolLogin();
    int OnCtrlPtz();
    int OnCtrlSplit();
    int OnNetAlarmInput();
    int OnCtrlAlarmOut();
    int OnCtrlDevice();
    int OnCtrlIFrame();
    int OnNetSimuKey();
    int OnCtrlRecord();
    int OnSubConn();

    std::string getGUIActiveUser();
};

COperation* makeCtrlProc(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
