// The 0x1D message in which device audio goes to a talking client: a
// 32-byte header (byte 0 0x1D, bytes 4..7 the audio length, byte 8 the
// encoder's value, all else 0) and the audio, in one packet.
#pragma once

#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {

// An empty packet when the memory cannot be had.
Memory::CPacket makeTalkAudioMessage(int value, const Memory::CPacket& audio);

}  // namespace DVRIP
}  // namespace Zolva
