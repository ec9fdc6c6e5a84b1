// The dynamic-DNS settings of the configuration commands ("DDNS", an array
// of server entries): the list text of type 140, its entries joined by "::",
// each 13 fields joined by "&&" (position, enable, protocol, address, port,
// host name, user, password, protocol again, keep-alive in seconds, e-mail,
// "Default"/"Manual", default host name); and the record of the old type 14
// (136 bytes), which changes the first entry. Passwords leave masked, a mask
// written back keeps the stored one, and no log line carries one.
#pragma once

#include <string>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kOldDdnsRecord;
// One entry of the list text: tables "DDNS" (the entry itself) and
// "Position" (its index, written and never read).
extern const TextSpec kDdnsEntryText;

// 0, or 1 when "DDNS" cannot be read.
int getDDNSConfig(std::string& text);
// Entry i of the text changes element i of "DDNS" (the array grows to the
// entries of the text; later elements stay); fields an entry lacks leave
// their members. The caller word, or 1.
int setDDNSConfig(const std::string& text);

// `text` cut at `separator`, with field `index` shown as the mask when it is
// not empty: the form of a text with a password that a log line may carry.
std::string maskedField(const std::string& text, const char* separator, size_t index);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
