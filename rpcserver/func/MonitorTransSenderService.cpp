#include "rpcserver/func/MonitorTransSenderService.h"

#include <cstring>
#include <string>

namespace Zolva {
namespace Func {
namespace FuncSvr {

using Function::MonitorStreamFormat;
using Function::TransAddress;
using Function::copyTextField;
using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

namespace {

typedef CMonitorTransSenderService S;

const S::Row kMethods[] = {
    {"MonitorTransSender.start", Select::own, &S::start},
    {"MonitorTransSender.setIFrame", Select::own, &S::setIFrame},
    {"MonitorTransSender.stop", Select::own, &S::stop},
    {"MonitorTransSender.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

bool readTransAddress(const Json::Value& dst, TransAddress& address)
{
    std::memset(&address, 0, sizeof(address));
    // The destination ports (".port", ".port2") have no place in the record.
    if (!copyTextField(address.addr, getParam<std::string>(dst, ".addr", ""))) {
        invalidParam();
        return false;
    }
    return true;
}

unsigned int requiredToken(const Json::Value& request)
{
    const unsigned int token = getParam<unsigned int>(request, ".params.token", 0u);
    if (token == 0)
        invalidParam();
    return token;
}

CMonitorTransSenderService::CMonitorTransSenderService() : TRpcService(kMethods) {}

void CMonitorTransSenderService::start(Call& c)
{
    const int transport = getParam<int>(c.request, ".params.transport", -1);
    const Json::Value dst = getParam<Json::Value>(c.request, ".params.dst", Json::Value());
    const int channel = getParam<int>(c.request, ".params.channel", 0);
    const Json::Value stream = getParam<Json::Value>(c.request, ".params.stream", Json::Value());
    if (transport < 0 || dst.empty() || stream.empty()) {
        invalidParam();
        return;
    }
    TransAddress address;
    if (!readTransAddress(dst, address))
        return;
    MonitorStreamFormat format;
    std::memset(&format, 0, sizeof(format));
    if (!copyTextField(format.videoStream, getParam<std::string>(stream, ".videoStream", "")) ||
        !copyTextField(format.streamPackage, getParam<std::string>(stream, ".streamPackage", ""))) {
        invalidParam();
        return;
    }
    unsigned int token = 0;
    if (!c.object->start(transport, address, channel, &format, &token))
        return;
    c.result(true);
    c.response["params"]["token"] = token;
}

void CMonitorTransSenderService::setIFrame(Call& c)
{
    if (const unsigned int token = requiredToken(c.request))
        c.result(c.object->setIFrame(token));
}

void CMonitorTransSenderService::stop(Call& c)
{
    if (const unsigned int token = requiredToken(c.request))
        c.result(c.object->stop(token));
}

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
