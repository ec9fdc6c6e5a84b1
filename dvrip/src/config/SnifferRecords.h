// The ATM sniffer record of configuration type 15: four 1156-byte records,
// one per watched link of "ATMSniffer" (addresses and ports, six frame
// rules with four content fields each, the overlay position and the record
// channels), as rows of the record engine.
#pragma once

#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kSnifferRecord;
extern const RecordSpec kSnifferContentRecord;

// Fills `count` records from "ATMSniffer", each field only from a member of
// its kind (others leave the bytes). 1 for a null or short buffer, no
// configuration manager, or a table that is no array of `count` entries;
// else 0. A position name the table lacks ends its own record's conversion
// (before the record channels) and no other.
int getSnifferConfig(uint8_t* records, uint32_t length, int count);
// Writes `count` records into the first entries of "ATMSniffer" (the array
// grows; later entries stay); a position code the table lacks leaves that
// entry's position and record channels. 1 for a null or short buffer, no
// configuration manager or a table that cannot be read; else the caller
// word.
int setSnifferConfig(const uint8_t* records, uint32_t length, int count);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
