// The general record (configuration type 0/0, 22 bytes), the daylight-saving
// text (0/1) and the serial-port record (type 1, 16 bytes), as rows of the
// record engine (RecordSpec.h).
#pragma once

#include <string>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kGeneralRecord;
// The query's form of the daylight-saving text; a change is read the way
// sscanf reads its format (setDSTConfig).
extern const TextSpec kDSTText;
extern const RecordSpec kCommRecord;

// 0 with the text, 1 when "Locales" cannot be read.
int getDSTConfig(std::string& text);
// Writes the start, the end and the switch (on only for the enable number 1)
// into "Locales"; numbers the text does not supply are 0. The caller word,
// or 1.
int setDSTConfig(const std::string& text);

// Language codes ("LANG_NR" is a last row with Bosnian's code 37).
extern const NameValue kLanguageNames[];
// Serial protocol codes of the first serial port.
extern const NameValue kSerialProtocolNames[];

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
