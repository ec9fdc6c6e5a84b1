// The factory lookup behind every component lookup.
#pragma once

#include "infra/component/ServerInfo.h"

namespace Zolva {
namespace Component {

class IClient;
class IFactoryUnknown;

namespace Detail {

class CComponentHelper {
public:
    // The factory registered under (iid, classId.name). When `server` is
    // not the object emptyServerInfo, that server's client is first found
    // or made and logged in; on success `client` carries one reference for
    // the caller (null for a local lookup). For iid "Client" the result is
    // the registered client factory's wrapper.
    static IFactoryUnknown* getComponentFactory(const char* iid, const ClassID& classId, const ServerInfo& server,
                                                IClient*& client);
    // The same with the client given by its id (-1 for none).
    static IFactoryUnknown* getComponentFactoryById(const char* iid, const ClassID& classId, int clientId,
                                                    IClient*& client);
};

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
