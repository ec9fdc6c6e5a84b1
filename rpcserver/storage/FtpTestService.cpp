#include "rpcserver/storage/FtpTestService.h"

#include <string>

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;

namespace {

const CFtpTestService::Row kMethods[] = {
    {"FtpTest.checkAuthority", Select::none, &CFtpTestService::checkAuthority},
    {"FtpTest.getCaps", Select::none, &CFtpTestService::getCaps},
    {"FtpTest.listMethod", Select::none, &CFtpTestService::stdListMethod},
};

} // namespace

CFtpTestService::CFtpTestService() : TRpcService(kMethods) {}

void CFtpTestService::checkAuthority(Call& c)
{
    const Ptr test = bound();
    std::string name;
    if (!test) {
        RPCServer::invalidParam();
        return;
    }
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    FtpAuthority authority = {};
    if (!test->checkAuthority(name.c_str(), authority))
        return;
    c.result(true);
    Json::Value& params = c.response["params"];
    params["access"] = static_cast<int>(authority.access);
    params["authority"] = authority.authority == 3 ? "ReadWrite" : "ReadOnly";
    params["list"] = authority.flags & 1;
    params["deleteFile"] = (authority.flags >> 1) & 1;
    params["deleteDir"] = (authority.flags >> 2) & 1;
}

void CFtpTestService::getCaps(Call& c)
{
    const Ptr test = bound();
    if (!test) {
        RPCServer::invalidParam();
        return;
    }
    FtpTestCaps caps = {};
    if (!test->getCaps(caps))
        return;
    c.result(true);
    c.response["params"]["caps"]["Support"] = caps.support != 0;
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
