// The network-access settings of the configuration commands: the PPPoE
// record (type 13, 68 bytes), the DNS servers of the default interface as
// "PrimaryIp=a::SecondaryIp=b" (type 40) and the DHCP switch of every
// interface the network application lists, "eth0::1&&eth2::0" (type 35).
// The PPPoE password leaves masked and a mask written back keeps it.
#pragma once

#include <string>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kPppoeRecord;
// The addresses are not checked; a missing second part writes an empty
// second server.
extern const TextSpec kDnsText;

// One entry for each listed interface that "Network" holds; without a
// network application the text is empty. 0, or 1 when "Network" cannot be
// read.
int getDHCPConfig(std::string& text);
// Switches DHCP off for the value "0" and on for anything else, for as many
// entries as the application lists interfaces other than "3G" (none without
// it); the names come from the text. The caller word, or 1.
int setDHCPConfig(const std::string& text);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
