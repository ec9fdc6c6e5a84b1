// The handlers of the network interfaces (configuration type 39) and of the
// wireless scan (type 135). They work on the table "Network" themselves and
// ask the network application for the live interface list, the default
// interface and the scans:
//  - 39/0: the "eth" then "bond" interfaces as entries joined by "&&", each
//    "name::IPAddress::SubnetMask::DefaultGateway::PhysicalAddress::bond
//    mode::Auto::Auto"; a change writes the three addresses (and, for a
//    bond, its mode) of every entry, or nothing when one names an interface
//    that "Network" lacks;
//  - 39/1: "name,kind,valid,PhysicalAddress" per listed interface joined by
//    "::", then "&&" and the default interface; a change names the new
//    default interface, which must be one of "Network";
//  - 135/0 and 135/1: the networks of a scan of "eth2" as 44- or 128-byte
//    records.
// Without a network application the lists are empty and the scans answer
// nothing (the frame then answers "not valid"). Run on the DVRIP service
// thread.
#pragma once

#include <string>

#include <json/value.h>

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

int queryNetInterface(ConfigRequest& request);
int queryNetInterfaceType(ConfigRequest& request);
int queryWLanDevice(ConfigRequest& request);
int queryWLanDeviceNew(ConfigRequest& request);
// 0 stored, 0x20 an entry names no interface of "Network", 0x40 "Network"
// unreadable.
int changeWlanIP(ConfigRequest& request);
// 0 stored; 0x20 for an empty name, an unreadable "Network" or a name that
// is none of its interfaces.
int changeDefaultInterface(ConfigRequest& request);

// Appends to `text` the entries of the listed interfaces whose names begin
// with `prefix` (shortest names first, then by bytes); false, `text`
// unchanged, when "Network" cannot be read.
bool appendInterfaceEntries(const char* prefix, std::string& text);
// "balance", "fault-toerant" or "multi": the bond mode of the network
// application's default interface in `network`.
std::string defaultBondMode(const Json::Value& network);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
