// The decoder text messages of configuration type 247: instead of a binary
// record the query and the change carry "key:value\r\n" lines that address
// one channel ("DisChn:" a remote input after the local ones, "DisTV:" a TV
// output, of which this device has none) and name the remote device that
// feeds it ("CfgDigitalChn") or its RTSP stream URLs ("CfgRtspUrl").
//
// A query answers lines built from the channel's configuration of the
// logic device manager; a change edits the channel's member
// "uuid:System_CONFIG_NETCAMERA_INFO_<channel>" of the table "RemoteDevice"
// and answers a short text with "OK" or "Error". Passwords go out masked,
// and a change that sends the mask keeps the stored one.
#pragma once

#include <cstdint>
#include <string>

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

// Query: appends the reply text, or nothing (the frame then answers "not
// valid") for a refused channel, a missing protocol type or component, or
// an RTSP channel whose configuration lacks its URLs.
int OnQueryDecoderConfig(ConfigRequest& request);
// Change: -1 (not valid) for an empty text or one naming no channel;
// otherwise 0 with the reply text set, or without one when the table
// could not be read.
int OnModDecoderConfig(ConfigRequest& request);

// The query replies of one channel (already checked against the counts).
int OnQueryDigitalChannel(ConfigRequest& request, int channel, uint32_t sequence);
int OnQueryRtspUrl(ConfigRequest& request, int channel, uint32_t sequence);
int OnModDigitalChan(ConfigRequest& request, const std::string& text, int channel, uint32_t sequence);
int OnModRtspUrl(ConfigRequest& request, const std::string& text, int channel, uint32_t sequence);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
