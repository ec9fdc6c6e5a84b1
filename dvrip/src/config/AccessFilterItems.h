// The access-filter items of the 0xF4 protocol (table "AccessFilter") and
// the checks of their entries.
#pragma once

#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

int onQueryIpFilter(F4Request& request);
int onModIpFilter(F4Request& request);
int onQueryIpMacFilter(F4Request& request);
int onModIpMacFilter(F4Request& request);

// Entry kinds: 0 address, 1 MAC, 2 address "&&" MAC. The item text of a
// kind: Enable, Type and the entries that pass the kind's check.
std::string buildFilterListText(int kind, const Json::Value& table);
// Fills an object (or null) table from the request's lines of the kind;
// stops at a list of the table that is not one.
void parseFilterListText(const std::string& request, int kind, Json::Value& table);
// An address (IPv4 or IPv6; of a range "a-b" only a is checked).
bool isValidFilterIp(const std::string& text);
// Six hex numbers separated by ':' or '-', not all zero.
bool isValidFilterMac(const std::string& text);
bool isValidFilterIpMac(const std::string& text);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
