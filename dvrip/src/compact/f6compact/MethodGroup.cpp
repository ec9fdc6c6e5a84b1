#include "dvrip/src/compact/f6compact/MethodGroup.h"

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

CMethodGroup::~CMethodGroup() = default;

bool CMethodGroup::dispatch(const Json::Value& request, const Memory::CPacket& data, Json::Value& reply,
                            Memory::CPacket& replyData)
{
    auto it = m_methods.find(Utils::jsonGetString(request, "method"));
    if (it == m_methods.end())
        return false;
    return it->second(request, data, reply, replyData);
}

void CMethodGroup::registerMethod(const char* name, const Handler& handler)
{
    m_methods[name] = handler;
}

void CMethodGroup::clearMethods()
{
    m_methods.clear();
}

}  // namespace DVRIP
}  // namespace Zolva
