// The small commands of the configuration handler besides its frames:
//  - 0x23 local alarm switches: sub-command (byte 8) 0/1/5 read the input
//    enables, output states or three-value output modes into reply bytes
//    12..31, 2/3/6 write them from request bytes 12..31; answered by 0xE3
//    with the result in byte 9 (and, for 1, whether there are outputs in
//    byte 10);
//  - 0x24 device time: byte 8 = 1 sets the clock from bytes 16..21, 0 only
//    reads it; the reply carries the clock as it is afterwards;
//  - 0xA8 channel titles: answered by 0xB8 with the titles joined by "&&";
//  - 0xC6 channel-title change: titles joined by "&&", none longer than 256
//    characters, no reply;
//  - 0xD0 MAC change: "xx:xx:xx:xx:xx:xx" becomes the "PhysicalAddress" of
//    the default interface, no reply.
// The alarm, time and title changes go through their compacts, looked up
// per request for the login that asks. Run on the DVRIP service thread.
#pragma once

namespace Zolva {
namespace DVRIP {

class CmdsConfigUpdate;

namespace Config {

int onLocalAlarm(CmdsConfigUpdate& operation);
int onDeviceTime(CmdsConfigUpdate& operation);
int onChannelTitles(CmdsConfigUpdate& operation);
int onModifyChannelTitle(CmdsConfigUpdate& operation);
int onModifyMAC(CmdsConfigUpdate& operation);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
