// The DVRIP log text of the device log's items: per item one entry of
// "key:value\r\n" lines (RecordNo, Type, Username, Operation, Time, Context
// and the optional DetailContext), entries separated by "|". Built by
// CDVRIPConfigManager::parseLogItem (items typed by name, rendered through
// the locale) and parseLogItem2 (items that carry the DVRIP code and plain
// texts).
#pragma once

#include <cstddef>
#include <string>

namespace Zolva {
namespace DVRIP {

// Lines 2 to 7 of one entry, each with its key and "\r\n" (DetailContext
// empty when the item has no detail).
struct tagLogEntryLines {
    std::string Type;
    std::string Username;
    std::string Operation;
    std::string Time;
    std::string Context;
    std::string DetailContext;
};

// A rendered detail longer than this is cut (at its last line feed within).
constexpr size_t kLogDetailLimit = 4092;
// The text stops growing after the entry that brings it to this size.
constexpr size_t kLogTextLimit = 24000;

}  // namespace DVRIP
}  // namespace Zolva
