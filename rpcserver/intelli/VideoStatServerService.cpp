#include "rpcserver/intelli/VideoStatServerService.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

namespace {

typedef CVideoStatServerService S;
typedef IVideoStatServer I;

constexpr char kSummary[] = "summary";
constexpr unsigned int kNone = 4294967295u;

const S::Row kMethods[] = {
    {"videoStatServer.factory.instance", Select::none, &S::stdFactoryInstance},
    {"videoStatServer.destroy", Select::object, &S::stdDestroy},
    {"videoStatServer.start", Select::object, &S::stdCall<&I::start>},
    {"videoStatServer.stop", Select::object, &S::stdCall<&I::stop>},
    {"videoStatServer.getSummary", Select::object, &S::stdFill<&I::getSummary, kSummary>},
    {"videoStatServer.startFind", Select::object, &S::startFind},
    {"videoStatServer.doFind", Select::object, &S::doFind},
    {"videoStatServer.stopFind", Select::object, &S::stopFind},
    {"videoStatServer.clearSectionStat", Select::object, &S::stdCall<&I::clearSectionStat>},
    {"videoStatServer.attach", Select::object, &S::attach},
    {"videoStatServer.detach", Select::object, &S::detach},
    {"videoStatServer.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CVideoStatServerService::CVideoStatServerService()
    : TRpcService(kMethods), m_events(gate(), "client.notifyVideoStatStream", RPCServer::EventShape::eventAsParams)
{
    m_events.setNotifyProc(gated(&CVideoStatServerService::onStatStream));
}

void CVideoStatServerService::startFind(Call& c)
{
    const Json::Value condition = getParam<Json::Value>(c.request, ".params.condition", Json::Value());
    if (!condition.isObject() || condition.empty()) {
        invalidParam();
        return;
    }
    int token = -1;
    int totalCount = 0;
    if (!c.object->startFind(condition, token, totalCount))
        return;
    c.result(true);
    c.response["params"]["token"] = token;
    c.response["params"]["totalCount"] = totalCount;
}

void CVideoStatServerService::doFind(Call& c)
{
    const int token = getParam<int>(c.request, ".params.token", -1);
    const unsigned int beginNumber = getParam<unsigned int>(c.request, ".params.beginNumber", kNone);
    const unsigned int count = getParam<unsigned int>(c.request, ".params.count", kNone);
    if (token < 0 || beginNumber == kNone || count == kNone) {
        invalidParam();
        return;
    }
    int found = 0;
    const bool ok = c.object->doFind(token, beginNumber, count, found, c.out("info"));
    c.result(ok);
    if (ok)
        c.response["params"]["found"] = found;
}

void CVideoStatServerService::stopFind(Call& c)
{
    const int token = getParam<int>(c.request, ".params.token", -1);
    if (token < 0) {
        invalidParam();
        return;
    }
    c.result(c.object->stopFind(token));
}

void CVideoStatServerService::attach(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = getParam<int>(c.request, ".id", 0);
    if (proc == 0 || id == 0) {
        invalidParam();
        return;
    }
    m_events.answerAttach(c.response, m_events.attach(c.object, &I::attach, &I::detach, proc, id));
}

void CVideoStatServerService::detach(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    if (proc == 0) {
        invalidParam();
        return;
    }
    c.result(m_events.detach(c.object, &I::detach, proc));
}

void CVideoStatServerService::onStatStream(const Json::Value& event)
{
    for (Json::Value& message : m_events.messages(event))
        Notify(message, nullptr, 1);
}

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
