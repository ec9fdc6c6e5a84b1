// Lookups around the video composite of the multi-picture preview and the
// compressed playback of dynamic links: the channel that offers a
// compressed playback and its split modes, the resolution names and the
// channel lists of a request, and the reply words of the composite's
// errors. This device has no video composite and no compressed-playback
// channel, so each lookup answers its failure value here.
#pragma once

#include <string>
#include <vector>

namespace Zolva {
namespace DVRIP {

// The channel of a compressed playback ("Input" "CompressPlay"), or -1.
int getCompressPlayChannel();
// The window counts of the compressed playback's split modes, "1,4,9".
bool getCompressSupportModes(std::string* text);
// "2CIF" reads as "BCIF"; an unknown name gives code 3 and false.
bool getResolutionCode(const std::string& name, int* code);
// "1&3&4" gives 0, 2, 3; the first empty item ends the list.
bool parseSubChannels(const std::string& text, std::vector<int>* channels);
// The channel that carries the preview composed for the request's
// "SplitType" and "Channel", or -1.
int getMultiPreviewChannel(const std::string& request);
// The reply word of a composite error code, or null.
const char* compositeErrorName(unsigned int code);
// The reply word of the thread's last error, or null.
const char* lastCompositeErrorName();

}  // namespace DVRIP
}  // namespace Zolva
