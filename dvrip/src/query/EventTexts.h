// The texts of the event notifications (command 0x69): what a pushed event
// or a state report carries after its header. Each builder works on
// values of its own (never a buffer shared between threads), so the event
// threads and the DVRIP service thread may build at once.
#pragma once

#include <cstddef>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Query {

// Whether a 0x68 request may name the event code: the codes of the
// application event centre, 23 (PTZ status) and 29 (device discovery).
bool isEventCode(int code);

// "Time:Y-M-D hh:mm:ss\r\n" with the current local time (hours, minutes
// and seconds padded with spaces).
std::string eventTimeLine();
// "Action:Stop" or "Action:Start", then the time line.
std::string storageEventText(bool stop);
// The texts of the traffic events 25, 26, 27, 28 and 43 from their event
// data, with State 0 for a start and 1 otherwise. False, with the event's
// log line, when the data does not fit its text (or the code is another).
bool trafficEventText(int code, const Json::Value& data, int state, std::string& text);
// The text of a net-monitor abort on a channel (0-based); `data` may be
// null. The channel's remote address comes from the logic device manager.
std::string netMonitorText(int action, int channel, const Json::Value* data);
// The position text of a GPS event, at most 511 characters.
std::string positionText(const Json::Value& data);
// A PTZ status table: "Postion" of exactly 3 elements and a "MoveStatus"
// string.
bool isPtzStatus(const Json::Value& status);
// The status text of a channel's head (0-based), at most `limit`
// characters.
std::string ptzStatusText(int channel, const Json::Value& status, size_t limit);
// The descriptions of the discovered devices, joined by "&&"; a list that
// is not an array gives nothing.
std::string discoveryText(const Json::Value& list);

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
