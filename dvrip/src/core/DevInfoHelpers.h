// Small lookups of device facts shared by the DVRIP handlers: the channels
// on which an event is active, a product-definition item, and the channel,
// audio input, alarm input and alarm output counts. Each asks the part of
// the device model that holds the fact (the channel count: the device's
// magic box) and answers a neutral value when it is absent. No state; any thread that may use the component framework.
#pragma once

#include <cstddef>
#include <cstdint>

#include <json/value.h>

namespace Zolva {
namespace DVRIP {

// Sets bit n (byte n / 8, bit n % 8) of `bits` for every channel n that the
// event manager lists for the event; other bits stay. Channels beyond the
// `byteCount` bytes of the set are skipped.
void getEventChannels(const char* eventName, uint8_t* bits, size_t byteCount);
// The item's value; null when the box or the item is missing.
Json::Value getProductDefinition(const char* itemName);
int getAudioInCount();
int getAlarmInCount();
int getAlarmOutCount();
// The DVRIP server's channel count N (CDVRIPMagicBox).
int channelCount();

}  // namespace DVRIP
}  // namespace Zolva
