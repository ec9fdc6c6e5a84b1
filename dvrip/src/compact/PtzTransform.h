// CPtzTransform: hands a PTZ command to the channel's PTZ component
// (Comm::IPtz) by the command's name. A code without a name sends
// nothing. Also the opcode table of DVRIP command 0x12.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Comm {
class IPtz;
}

namespace DVRIP {

struct PtzCommand {
    int32_t code;
    int32_t param1;
    int32_t param2;
    int32_t param3;
    int32_t param4;
    bool operator==(const PtzCommand&) const = default;
};

// DVRIP opcodes 0..68 and the command code of each; 0x70..0x7F are their
// own codes and not in the table.
constexpr int ptzOpcodeCount = 69;
int32_t ptzCodeOfOpcode(int opcode);  // -1 outside the table
// The first opcode whose code is `code`, -1 when none.
int findPtzOpcode(int32_t code);
// The name the PTZ component knows the code by; null when it has none.
const char* ptzCommandName(int32_t code);

class CPtzTransform {
public:
    // False (with a printed line) only when the channel has no PTZ
    // component; true otherwise, also when nothing was sent.
    static bool start(int channel, const PtzCommand& command);
    static bool stop(int channel, const PtzCommand& command);

private:
    typedef bool (Comm::IPtz::*Operation)(const char*, int, int, int, int);
    static bool send(int channel, const PtzCommand& command, Operation operation);
};

}  // namespace DVRIP
}  // namespace Zolva
