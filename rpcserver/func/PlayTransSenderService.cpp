#include "rpcserver/func/PlayTransSenderService.h"

#include <cstring>
#include <string>

#include "rpcserver/func/MonitorTransSenderService.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

using Function::IPlayTransSender;
using Function::PlaybackInfo;
using Function::copyTextField;
using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

namespace {

typedef CPlayTransSenderService S;

const S::Row kMethods[] = {
    {"PlayTransSender.start", Select::own, &S::start},
    {"PlayTransSender.stop", Select::own, &S::stop},
    {"PlayTransSender.pause", Select::own, &S::pause},
    {"PlayTransSender.resume", Select::own, &S::resume},
    {"PlayTransSender.setSpeed", Select::own, &S::setSpeed},
    {"PlayTransSender.getSpeed", Select::own, &S::getSpeed},
    {"PlayTransSender.seekBySeconds", Select::own, &S::seekBySeconds},
    {"PlayTransSender.attachEndMark", Select::own, &S::attachEndMark},
    {"PlayTransSender.detachEndMark", Select::own, &S::detachEndMark},
    {"PlayTransSender.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CPlayTransSenderService::CPlayTransSenderService() : TRpcService(kMethods) {}

CPlayTransSenderService::~CPlayTransSenderService()
{
    // No end mark may reach a service that is going: shut the gate (waiting
    // for a pass in flight); the attachment then gives the procedure back.
    gate().close();
}

bool CPlayTransSenderService::detachFrom(const Ptr& sender, const int&, const IPlayTransSender::EndMarkProc& proc)
{
    return sender->detachEndMark(proc);
}

void CPlayTransSenderService::start(Call& c)
{
    TransStart begin;
    if (!readTransStart(c.request, ".params.info", begin))
        return;
    const Json::Value& info = begin.detail;
    PlaybackInfo playback;
    std::memset(&playback, 0, sizeof(playback));
    if (!copyTextField(playback.startTime, getParam<std::string>(info, ".startTime", "")) ||
        !copyTextField(playback.endTime, getParam<std::string>(info, ".endTime", "")) ||
        !copyTextField(playback.streamPackage, getParam<std::string>(info, ".streamPackage", ""))) {
        invalidParam();
        return;
    }
    unsigned int token = 0;
    if (!c.object->start(begin.transport, begin.address, begin.channel, &playback, &token))
        return;
    c.result(true);
    c.response["params"]["token"] = token;
}

bool CPlayTransSenderService::withToken(Call& c, bool (IPlayTransSender::*op)(unsigned int))
{
    const unsigned int token = requiredToken(c.request);
    if (token == 0)
        return false;
    c.result((c.object.get()->*op)(token));
    return true;
}

void CPlayTransSenderService::stop(Call& c) { withToken(c, &IPlayTransSender::stop); }
void CPlayTransSenderService::pause(Call& c) { withToken(c, &IPlayTransSender::pause); }
void CPlayTransSenderService::resume(Call& c) { withToken(c, &IPlayTransSender::resume); }

void CPlayTransSenderService::setSpeed(Call& c)
{
    const unsigned int token = getParam<unsigned int>(c.request, ".params.token", 0u);
    const double speed = getParam<double>(c.request, ".params.speed", 0.0);
    // NaN is no speed either.
    if (token == 0 || !(speed >= 0.0)) {
        invalidParam();
        return;
    }
    c.result(c.object->setSpeed(token, RPCServer::narrowToFloat(speed)));
}

void CPlayTransSenderService::getSpeed(Call& c)
{
    const unsigned int token = requiredToken(c.request);
    if (token == 0)
        return;
    float speed = 0.0f;
    if (!c.object->getSpeed(token, &speed))
        return;
    c.result(true);
    c.response["params"]["speed"] = static_cast<double>(speed);
}

void CPlayTransSenderService::seekBySeconds(Call& c)
{
    const unsigned int token = getParam<unsigned int>(c.request, ".params.token", 0u);
    const int seconds = getParam<int>(c.request, ".params.seconds", -1);
    const int seekPos = getParam<int>(c.request, ".params.seekPos", -1);
    if (token == 0 || seconds < 0 || seekPos < 0) {
        invalidParam();
        return;
    }
    c.result(c.object->seekBySeconds(token, seconds, seekPos));
}

void CPlayTransSenderService::attachEndMark(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const unsigned int id = getParam<unsigned int>(c.request, ".id", 0u);
    if (proc == 0 || id == 0) {
        invalidParam();
        return;
    }
    Infra::CGuard attaching(m_endMarks.serial());
    {
        Infra::CGuard guard(m_listLock);
        for (const auto& entry : m_subscribers)
            if (entry.first == proc)
                return;  // no code of its own
    }
    const Ptr& sender = c.object;
    if (!m_endMarks.attach(0, sender, [&](const IPlayTransSender::EndMarkProc& mark) {
            return sender->attachEndMark(mark);
        }))
        return;
    Infra::CGuard guard(m_listLock);
    m_subscribers.emplace_back(proc, id);
    c.result(true);
}

void CPlayTransSenderService::detachEndMark(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    if (proc == 0) {
        invalidParam();
        return;
    }
    Infra::CGuard attaching(m_endMarks.serial());
    {
        Infra::CGuard guard(m_listLock);
        auto it = m_subscribers.begin();
        while (it != m_subscribers.end() && it->first != proc)
            ++it;
        if (it == m_subscribers.end())
            return;  // no code of its own
        m_subscribers.erase(it);
    }
    // The last subscriber gives the procedure back; the sender's answer
    // changes nothing for the client: the list is empty.
    m_endMarks.detach(0, EndMarks::Refused::forget);
    c.result(true);
}

void CPlayTransSenderService::onNotify(unsigned int token)
{
    Json::Value message;
    message["method"] = "client.notifyPlayTransEndMark";
    message["params"]["token"] = token;
    Infra::CGuard guard(m_listLock);
    for (const auto& entry : m_subscribers) {
        message["callback"] = entry.first;
        message["id"] = entry.second;
        Notify(message, nullptr, 1);
    }
}

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
