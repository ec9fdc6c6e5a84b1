#include "infra/component/ClassName.h"

#include "infra/component/Client.h"

namespace Zolva {
namespace Component {

std::string makeClassName(const std::string& cls, const std::string& subName)
{
    if (subName.empty())
        return cls;
    return cls + "." + subName;
}

std::string getClassNameOf(const char* componentName)
{
    if (!componentName)
        return std::string();
    return localClassId.name;
}

TComPtr<IServerInfoQueryer>& serverInfoQueryer()
{
    static TComPtr<IServerInfoQueryer>* holder = new TComPtr<IServerInfoQueryer>;
    return *holder;
}

bool getServerInfoByChannel(int channel, std::string& className, ServerInfo& info)
{
    TComPtr<IServerInfoQueryer>& queryer = serverInfoQueryer();
    if (queryer)
        return queryer->getServerInfo(channel, className, info);
    className = localClassId.name;
    return true;
}

}  // namespace Component
}  // namespace Zolva
