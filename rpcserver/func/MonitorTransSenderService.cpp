#include "rpcserver/func/MonitorTransSenderService.h"

#include <cstring>
#include <string>

namespace Zolva {
namespace Func {
namespace FuncSvr {

using Function::MonitorStreamFormat;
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

bool readTransStart(const Json::Value& request, const char* detailPath, TransStart& start)
{
    start.transport = getParam<int>(request, ".params.transport", -1);
    const Json::Value dst = getParam<Json::Value>(request, ".params.dst", Json::Value());
    start.channel = getParam<int>(request, ".params.channel", 0);
    start.detail = getParam<Json::Value>(request, detailPath, Json::Value());
    std::memset(&start.address, 0, sizeof(start.address));
    // The destination ports (".port", ".port2") have no place in the record.
    if (start.transport < 0 || dst.empty() || start.detail.empty() ||
        !copyTextField(start.address.addr, getParam<std::string>(dst, ".addr", ""))) {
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
    TransStart start;
    if (!readTransStart(c.request, ".params.stream", start))
        return;
    const Json::Value& stream = start.detail;
    MonitorStreamFormat format;
    std::memset(&format, 0, sizeof(format));
    if (!copyTextField(format.videoStream, getParam<std::string>(stream, ".videoStream", "")) ||
        !copyTextField(format.streamPackage, getParam<std::string>(stream, ".streamPackage", ""))) {
        invalidParam();
        return;
    }
    unsigned int token = 0;
    if (!c.object->start(start.transport, start.address, start.channel, &format, &token))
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
