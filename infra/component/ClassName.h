// Class names and channel servers: which class name and server serve a
// component or a channel. Every channel of this system is served by the
// running process ("Local") unless a channel resolver is installed.
#pragma once

#include <string>

#include "infra/component/ComPtr.h"
#include "infra/component/ServerInfo.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Component {

// "Local" + "StreamSource" -> "Local.StreamSource"; an empty sub-name gives
// the class alone.
std::string makeClassName(const std::string& cls, const std::string& subName);
// The class under which a component is served: "" for null, else "Local".
std::string getClassNameOf(const char* componentName);
// The class name and server of a channel; with no resolver installed the
// class is "Local" and the server is left as it was.
bool getServerInfoByChannel(int channel, std::string& className, ServerInfo& info);

// A channel resolver; nothing in this system installs one.
class IServerInfoQueryer : public IUnknown {
public:
    static const char* iid() { return "ServerInfoQueryer"; }
    virtual bool getServerInfo(int channel, std::string& className, ServerInfo& info) = 0;
};

// The process-wide holder of the channel resolver, empty until installed.
// Installing must happen before lookups run on other threads.
TComPtr<IServerInfoQueryer>& serverInfoQueryer();

}  // namespace Component
}  // namespace Zolva
