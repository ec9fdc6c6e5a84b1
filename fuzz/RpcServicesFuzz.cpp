// The handlers of the JSON-RPC services built on the service template, as
// a logged-in peer reaches them, called in process: the first input byte
// picks the service, whether an object of it is made first (and the
// service's set-up call made, such as the upgrader's prepare) and named in
// "object" and ".params.this", and whether the request text also goes as
// its binary part (with ".params.length" its size unless given); the second
// picks the method by its place in the service's listMethod; the rest is
// the request as JSON text, whose "method" is then set to that name. The
// run's folder is a fresh one with an "Upgrade" folder for the upgrader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/LocalFactories.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/manager/DockUserService.h"
#include "rpcserver/manager/LocalesService.h"
#include "rpcserver/manager/SystemOperatorService.h"
#include "rpcserver/manager/UpgradeService.h"
#include "rpcserver/manager/UserManagerService.h"
#include "rpcserver/media/DevVideoInputService.h"
#include "rpcserver/storage/MediaFileFindService.h"

using namespace Zolva;

namespace {

struct Target {
    const char* name;
    const char* factory;  // the method that makes an object
    RPCFramework::CRPCServiceBase* (*create)();
    const char* setup;    // called after the factory, or null
    std::vector<std::string> methods;
};

template <class T>
RPCFramework::CRPCServiceBase* make()
{
    return new T;
}

Json::Value call(RPCFramework::CRPCServiceBase& service, const Json::Value& request,
                 const Memory::CPacket& in = Memory::CPacket())
{
    Memory::CPacket out;
    Json::Value response;
    Infra::setLastError(0x1007FFFF);
    service._Method_Call(request, in, response, out);
    return response;
}

std::vector<Target>& targets()
{
    static std::vector<Target> list = {
        {"devVideoInput", "devVideoInput.factory.instance", &make<Media::MediaSvr::CDevVideoInputService>,
         nullptr, {}},
        {"mediaFileFind", "mediaFileFind.factory.create", &make<Storage::StorageSvr::CMediaFileFindService>,
         nullptr, {}},
        {"userManager", "userManager.factory.instance", &make<Manager::ManagerSvr::CUserManagerService>, nullptr,
         {}},
        {"magicBox", "magicBox.factory.instance", &make<Manager::ManagerSvr::CSystemOperatorService>, nullptr, {}},
        {"upgrader", "upgrader.factory.instance", &make<Manager::ManagerSvr::CUpgradeService>, "upgrader.prepare",
         {}},
        {"DockUser", "DockUser.listMethod", &make<Manager::ManagerSvr::CDockUserManagerService>, nullptr, {}},
        {"locales", "locales.factory.instance", &make<Manager::ManagerSvr::CLocalesService>, nullptr, {}},
    };
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/fuzz_rpc_services_XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0 || ::mkdir("Upgrade", 0700) != 0)
        std::abort();
    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initStorageFactories();
    Local::initLocalClientFactory();
    Local::initLocalMediaFactories();
    Infra::setPrintLevel(0);
    for (Target& t : targets()) {
        RPCFramework::CRPCServiceBase* service = t.create();
        service->Init(Json::Value());
        Json::Value request;
        request["method"] = std::string(t.name) + ".listMethod";
        const Json::Value listed = call(*service, request);
        for (const Json::Value& name : listed["params"]["method"])
            t.methods.push_back(name.asString());
        service->Close();
    }
    for (const Target& t : targets())
        if (t.methods.empty())
            std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Target& t = targets()[data[0] % targets().size()];
    const bool makeObject = (data[0] & 2) != 0;
    const bool nameThis = (data[0] & 4) != 0;
    const bool withBinary = (data[0] & 8) != 0;
    const std::string& method = t.methods[data[1] % t.methods.size()];
    Json::Value request;
    if (!Utils::jsonParse(reinterpret_cast<const char*>(data + 2), reinterpret_cast<const char*>(data + size),
                          request))
        return 0;
    if (!request.isObject()) {
        Json::Value params = request;
        request = Json::Value(Json::objectValue);
        request["params"] = params;
    }
    request["method"] = method;
    Memory::CPacket binary;
    if (withBinary) {
        binary = Memory::CPacket(size - 2);
        if (binary.size() == size - 2) {
            std::memcpy(binary.getBuffer(), data + 2, size - 2);
            if (request["params"].isObject() && !request["params"].isMember("length"))
                request["params"]["length"] = static_cast<Json::UInt>(size - 2);
        }
    }

    RPCFramework::CRPCServiceBase* service = t.create();
    service->Init(Json::Value());
    if (makeObject) {
        Json::Value factory;
        factory["method"] = t.factory;
        factory["params"]["channel"] = 0;
        const Json::Value made = call(*service, factory)["result"];
        if (t.setup != nullptr) {
            Json::Value setup;
            setup["method"] = t.setup;
            call(*service, setup);
        }
        request["object"] = made;
        if (nameThis && request["params"].isObject())
            request["params"]["this"] = made;
    }
    call(*service, request, binary);
    call(*service, request, binary);  // again, on what the first call left
    service->Close();
    return 0;
}
