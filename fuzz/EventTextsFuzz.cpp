// The texts of the event notifications built from event data that a
// device component hands over (traffic, net-monitor, position, PTZ status,
// discovery lists): whatever the JSON holds, a builder answers a bounded
// text or refuses, never a crash or an out-of-range conversion.
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "dvrip/src/query/EventTexts.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Json::Value v;
    if (!Utils::jsonParse(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size, v))
        return 0;
    int channel = data[0] - 128;
    std::string text;
    for (int code : {25, 26, 27, 28, 43, 3})
        Query::trafficEventText(code, v, data[0] & 1, text);
    Query::netMonitorText(data[0] & 1, channel, &v);
    if (Query::positionText(v).size() > 511)
        std::abort();
    if (Query::isPtzStatus(v) && Query::ptzStatusText(channel, v, 511).size() > 511)
        std::abort();
    Query::discoveryText(v);
    Query::isEventCode(channel);
    return 0;
}
