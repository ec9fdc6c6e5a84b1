// CMethodGroup: a table of JSON request handlers by method name, and the
// dispatch of one request to its handler. A request whose method the table
// does not hold is not handled: the reply stays as it was.
//
// Owns its table only; the handlers' targets belong to whoever registered
// them. Used from one thread at a time.
#pragma once

#include <map>
#include <string>

#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace DVRIP {

class CMethodGroup {
public:
    // (request, its data, reply, the reply's data) -> handled.
    typedef Infra::TFunction4<bool, const Json::Value&, const Memory::CPacket&, Json::Value&, Memory::CPacket&>
        Handler;

    virtual ~CMethodGroup();

    // The handler of the request's "method"; false for a method the table
    // does not hold.
    virtual bool dispatch(const Json::Value& request, const Memory::CPacket& data, Json::Value& reply,
                          Memory::CPacket& replyData);

protected:
    // A later registration of a name replaces the earlier handler.
    void registerMethod(const char* name, const Handler& handler);
    void clearMethods();

private:
    std::map<std::string, Handler> m_methods;
};

}  // namespace DVRIP
}  // namespace Zolva
