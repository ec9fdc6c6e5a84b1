#include "rpcserver/media/DetectServices.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::EventShape;
using RPCServer::getParam;
using RPCServer::Select;

namespace {

constexpr char kCaps[] = "caps";

const CDevVideoDetectService::Row kVideoMethods[] = {
    {"devVideoDetect.factory.instance", Select::none, &CDevVideoDetectService::stdFactoryInstance},
    {"devVideoDetect.destroy", Select::object, &CDevVideoDetectService::stdDestroy},
    {"devVideoDetect.getCaps", Select::object, &CDevVideoDetectService::stdFill<&IDevVideoDetect::getCaps, kCaps>},
    {"devVideoDetect.attachMotionData", Select::object, &CDevVideoDetectService::attachMotionData},
    {"devVideoDetect.detachMotionData", Select::object, &CDevVideoDetectService::detachMotionData},
    {"devVideoDetect.listMethod", Select::none, &CDevVideoDetectService::stdListMethod},
};

const CDevAudioDetectService::Row kAudioMethods[] = {
    {"devAudioDetect.factory.instance", Select::none, &CDevAudioDetectService::stdTargetInstance},
    {"devAudioDetect.destroy", Select::object, &CDevAudioDetectService::stdDestroy},
    {"devAudioDetect.getCaps", Select::object, &CDevAudioDetectService::stdFill<&IDevAudioDetect::getCaps, kCaps>},
    {"devAudioDetect.attachDetectData", Select::object, &CDevAudioDetectService::attachDetectData},
    {"devAudioDetect.detachDetectData", Select::object, &CDevAudioDetectService::detachDetectData},
    {"devAudioDetect.listMethod", Select::none, &CDevAudioDetectService::stdListMethod},
};

// Neither proc nor the request's id is checked: 0 stands for none.
template <class Call, class Events, class Op>
void attachEvents(Call& c, Events& events, Op attachOp, Op detachOp)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = getParam<int>(c.request, ".id", 0);
    events.answerAttach(c.response, events.attach(c.object, attachOp, detachOp, proc, id));
}

template <class Call, class Events, class Op>
void detachEvents(Call& c, Events& events, Op detachOp)
{
    c.result(events.detach(c.object, detachOp, getParam<unsigned int>(c.request, ".params.proc", 0u)));
}

} // namespace

CDevVideoDetectService::CDevVideoDetectService()
    : TRpcService(kVideoMethods), m_events(gate(), "devVideoDetect.notifyMotionData", EventShape::eventAsParams)
{
    m_events.setNotifyProc(gated(&CDevVideoDetectService::onMotionData));
}

void CDevVideoDetectService::attachMotionData(Call& c)
{
    attachEvents(c, m_events, &IDevVideoDetect::attachMotionData, &IDevVideoDetect::detachMotionData);
}

void CDevVideoDetectService::detachMotionData(Call& c)
{
    detachEvents(c, m_events, &IDevVideoDetect::detachMotionData);
}

void CDevVideoDetectService::onMotionData(const Json::Value& event)
{
    for (Json::Value& message : m_events.messages(event))
        Notify(message, nullptr, 1);
}

CDevAudioDetectService::CDevAudioDetectService()
    : TRpcService(kAudioMethods), m_events(gate(), "devAudioDetect.notifyDetectData", EventShape::sidAndData)
{
    m_events.setNotifyProc(gated(&CDevAudioDetectService::onDetectData));
}

void CDevAudioDetectService::attachDetectData(Call& c)
{
    attachEvents(c, m_events, &IDevAudioDetect::attachDetectData, &IDevAudioDetect::detachDetectData);
}

void CDevAudioDetectService::detachDetectData(Call& c)
{
    detachEvents(c, m_events, &IDevAudioDetect::detachDetectData);
}

void CDevAudioDetectService::onDetectData(const Json::Value& event)
{
    for (Json::Value& message : m_events.messages(event))
        Notify(message, nullptr, 1);
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
