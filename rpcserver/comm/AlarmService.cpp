#include "rpcserver/comm/AlarmService.h"

#include <cstring>
#include <string>

namespace Zolva {
namespace Comm {
namespace CommSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::requiredObject;
using RPCServer::Select;

namespace {

typedef CAlarmService S;

const char kCaps[] = "caps";
const char kArmMode[] = "armMode";
const char kInputs[] = "inputs";
const char kOutputs[] = "outputs";
const char kChannels[] = "channels";

const S::Row kMethods[] = {
    {"alarm.factory.instance", Select::none, &S::stdFactoryInstance},
    {"alarm.destroy", Select::own, &S::stdDestroy},
    {"alarm.getInSlots", Select::own, &S::getInSlots},
    {"alarm.getOutSlots", Select::own, &S::getOutSlots},
    {"alarm.getInState", Select::own, &S::getInState},
    {"alarm.getOutState", Select::own, &S::getOutState},
    {"alarm.getExAlarmCaps", Select::own, &S::stdFill<&IAlarm::getExAlarmCaps, kCaps>},
    {"alarm.listMethod", Select::none, &S::stdListMethod},
    {"alarm.startAlarmBell", Select::own, &S::startAlarmBell},
    {"alarm.stopAlarmBell", Select::own, &S::stopAlarmBell},
    {"alarm.getChannelsState", Select::own, &S::getChannelsState},
    {"alarm.getAlarmCaps", Select::own, &S::stdFill<&IAlarm::getAlarmCaps, kCaps>},
    {"alarm.setArmMode", Select::own, &S::setArmMode},
    {"alarm.getArmMode", Select::own, &S::stdFill<&IAlarm::getArmMode, kArmMode>},
    {"alarm.setBypassMode", Select::own, &S::setBypassMode},
    {"alarm.getBypassMode", Select::own, &S::getBypassMode},
    {"alarm.getActivateDefenceArea", Select::own, &S::getActivateDefenceArea},
    {"alarm.addressBinding", Select::own, &S::addressBinding},
    {"alarm.getAllInSlots", Select::own, &S::stdFill<&IAlarm::getAllInSlots, kInputs>},
    {"alarm.getAllOutSlots", Select::own, &S::stdFill<&IAlarm::getAllOutSlots, kOutputs>},
    {"alarm.getAlarmInChannels", Select::own, &S::stdFill<&IAlarm::getAlarmInChannels, kChannels>},
    {"alarm.setSilentAlarm", Select::own, &S::stdCall<&IAlarm::setSilentAlarm>},
    {"alarm.setSoundAlarm", Select::own, &S::stdCall<&IAlarm::setSoundAlarm>},
    {"alarm.getExAlarmBoxCaps", Select::own, &S::getExAlarmBoxCaps},
    {"alarm.getExAlarmChannels", Select::own, &S::getExAlarmChannels},
};

// A count or state the operation fills; "params".<key> only when it answers true.
template <class T>
void answerValue(S::Call& c, bool (IAlarm::*op)(T&), const char* key)
{
    T value = 0;
    if ((c.object.get()->*op)(value)) {
        c.result(true);
        c.response["params"][key] = value;
    }
}

} // namespace

CAlarmService::CAlarmService() : TRpcService(kMethods) {}

void CAlarmService::getInSlots(Call& c)
{
    answerValue<int>(c, &IAlarm::getInSlots, "inputs");
}

void CAlarmService::getOutSlots(Call& c)
{
    answerValue<int>(c, &IAlarm::getOutSlots, "outputs");
}

void CAlarmService::getInState(Call& c)
{
    answerValue<uint32_t>(c, &IAlarm::getInState, "state");
}

void CAlarmService::getOutState(Call& c)
{
    answerValue<uint32_t>(c, &IAlarm::getOutState, "state");
}

void CAlarmService::startAlarmBell(Call& c)
{
    c.result(c.object->startAlarmBell(getParam<unsigned int>(c.request, ".params.channel", 0u)));
}

void CAlarmService::stopAlarmBell(Call& c)
{
    c.result(c.object->stopAlarmBell(getParam<unsigned int>(c.request, ".params.channel", 0u)));
}

void CAlarmService::getChannelsState(Call& c)
{
    Json::Value condition;
    if (!requiredObject(c.request, ".params.condition", condition))
        return;
    Json::Value& states = c.out("states");
    c.result(c.object->getChannelsState(condition, states));
}

void CAlarmService::setArmMode(Call& c)
{
    const std::string pwd = getParam(c.request, ".params.pwd", "");
    const std::string mode = getParam(c.request, ".params.mode", "");
    const std::string profile = getParam(c.request, ".params.profile", "");
    if (pwd.empty() || mode.empty() || profile.empty()) {
        invalidParam();
        return;
    }
    Json::Value& detail = c.out("detail");
    c.result(c.object->setArmMode(pwd.c_str(), mode.c_str(), profile.c_str(), detail));
}

void CAlarmService::setBypassMode(Call& c)
{
    const std::string pwd = getParam(c.request, ".params.pwd", "");
    const std::string mode = getParam(c.request, ".params.mode", "");
    Json::Value channels;
    if (pwd.empty() || mode.empty()) {
        invalidParam();
        return;
    }
    if (requiredObject(c.request, ".params.channels", channels))
        c.result(c.object->setBypassMode(pwd.c_str(), mode.c_str(), channels));
}

void CAlarmService::getBypassMode(Call& c)
{
    Json::Value channels;
    if (!requiredObject(c.request, ".params.channels", channels))
        return;
    Json::Value& local = c.out("modes")["Local"];
    c.result(c.object->getBypassMode(channels, local));
}

void CAlarmService::getActivateDefenceArea(Call& c)
{
    const unsigned int count = getParam<unsigned int>(c.request, ".params.count", 0u);
    Json::Value& areas = c.out("defenceAreas");
    c.result(c.object->getActivateDefenceArea(count, areas));
}

void CAlarmService::addressBinding(Call& c)
{
    const int deviceType = getParam<int>(c.request, ".params.DeviceType", -1);
    const int index = getParam<int>(c.request, ".params.index", -1);
    if (deviceType == -1 || index == -1) {
        invalidParam();
        return;
    }
    c.result(c.object->addressBinding(deviceType, index));
}

void CAlarmService::getExAlarmBoxCaps(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    if (channel == -1) {
        invalidParam();
        return;
    }
    ExAlarmBoxCaps caps;
    std::memset(&caps, 0, sizeof(caps));
    if (!c.object->getExAlarmBoxCaps(channel, caps))
        return;
    c.result(true);
    Json::Value& out = c.response["params"]["caps"];
    out["AlarmIn"] = caps.alarmIn;
    out["AlarmOut"] = caps.alarmOut;
    out["Remote"] = caps.remote;
}

void CAlarmService::getExAlarmChannels(Call& c)
{
    const int inCount = getParam<int>(c.request, ".params.inCount", -1);
    const int outCount = getParam<int>(c.request, ".params.outCount", -1);
    if (inCount < 0 || outCount < 0) {
        invalidParam();
        return;
    }
    Json::Value in;
    Json::Value out;
    if (!c.object->getExAlarmChannels(inCount, outCount, in, out))
        return;
    c.result(true);
    c.response["params"]["in"] = in;
    c.response["params"]["out"] = out;
}

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
