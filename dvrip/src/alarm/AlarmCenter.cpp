#include "dvrip/src/alarm/AlarmCenter.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include "app/local/IConfigManager.h"
#include "app/local/INetApp.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/alarm/NetAlarm.h"
#include "dvrip/src/core/TcpConnector.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace {

const uint8_t kAlarmCommand = 0x69;
const int32_t kReportType = 120;
const int32_t kAnalyseType = 182;
// The worker looks at its looping flag at least this often.
const unsigned kWorkerWaitMs = 500;

struct EventRow {
    int32_t type;
    const char* codes[27];
};

// Event codes uploaded, by the alarm type that goes into header byte 12.
const EventRow kEventRows[] = {
    {1, {"AlarmLocal", "ChassisIntruded", "PowerFault", "BatteryLowPower"}},
    {2, {"VideoMotion"}},
    {3, {"VideoLoss"}},
    {4, {"VideoBlind"}},
    {5, {"AudioDetect", "AudioAnomaly", "AudioMutation"}},
    {6, {"StorageLowSpace", "StorageNotExist"}},
    {7, {"StorageFailure", "HddNumberError"}},
    {15, {"SceneChange"}},
    {38, {"NetMonitorAbort"}},
    {122, {"AlarmIPC", "CoaxialTemperatureAlarm", "CoaxialVoltageAlarm", "CoaxialExtAlarm", "CoaxialSmokeAlarm",
           "_AlarmCoaxial_"}},
    {123, {"AlarmNet"}},
    {151, {"Comm"}},
    {167, {"AlarmRaid"}},
    {kAnalyseType,
     {"CrossLineDetection", "CrossRegionDetection", "CrossFenceDetection", "PasteDetection", "LeftDetection",
      "Preservation", "TakenAwayDetection", "StayDetection", "ParkingDetection", "WanderDetection", "MoveDetection",
      "TailDetection", "RioterDetection", "FightDetection", "RetrogradeDetection", "FireDetection", "SmokeDetection",
      "NumberStat", "VideoAbnormalDetection", "PrisonerRiseDetection", "FaceDetection", "FaceRecognition",
      "DensityDetection", "QueueDetection", "QueueDetect", "TrafficJunction"}},
};

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

Infra::CTime systemClock()
{
    return Infra::CTime::getCurrentTime();
}

std::string line(const char* key, const std::string& value)
{
    return std::string(key) + ":" + value + "\r\n";
}

// The 32-byte header of an upload: command 0x69, the version byte, the body
// length, the alarm type, the index group and the flag byte 17.
std::string alarmHeader(uint32_t bodyLength, int32_t type, int32_t group)
{
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kAlarmCommand;
    header[kHdrVer] = dvripVersionByte();
    writeLE32(header + kHdrExtLen, bodyLength);
    header[12] = static_cast<uint8_t>(type);
    header[13] = static_cast<uint8_t>(group);
    header[17] = 1;
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

} // namespace

CAlarmCenter* CAlarmCenter::instance()
{
    static CAlarmCenter center;
    return &center;
}

CAlarmCenter::CAlarmCenter()
    : m_started(false),
      m_queue(1024, 1),
      m_thread(Infra::CThreadLite::ThreadProc(&CAlarmCenter::workerLoop, this), "AlarmCenter", 64),
      m_timer("UploadReport"),
      m_clock(&systemClock),
      m_netTimeoutMs(5000),
      m_eventAttached(false),
      m_configAttached(false),
      m_lastReported(-1)
{
    m_eventManager = Component::getLocalInstance<Manager::IEventManager>();
    m_lastCheck = m_clock();
}

CAlarmCenter::~CAlarmCenter()
{
    if (m_eventAttached && m_eventManager) {
        m_eventManager->detach("MessageEnable",
                               Manager::IEventManager::EventProc(&CAlarmCenter::onAppEvent, this));
    }
    if (m_configAttached) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config) {
            config->detachProc("AlarmServer", Manager::IConfigManager::Proc(&CAlarmCenter::onConfigProc, this), true);
        }
    }
    m_timer.stopAndWait();
    {
        Infra::CGuard guard(m_tableMutex);
        m_eventTable.clear();
    }
    stop();
}

void CAlarmCenter::destroy()
{
    // The one object lives as long as the process.
}

Infra::CVersion CAlarmCenter::getVersion()
{
    return Infra::CVersion("AlarmCenter", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

void CAlarmCenter::fillEventTable()
{
    m_eventTable.clear();
    for (const EventRow& row : kEventRows) {
        for (const char* code : row.codes) {
            if (code != nullptr) {
                m_eventTable[code] = row.type;
            }
        }
    }
}

bool CAlarmCenter::start()
{
    {
        Infra::CGuard guard(m_stateMutex);
        if (m_started) {
            return true;
        }
        m_started = true;
        m_eventManager = Component::getLocalInstance<Manager::IEventManager>();
        m_lastCheck = m_clock();
        Infra::CGuard tableGuard(m_tableMutex);
        fillEventTable();
    }
    if (m_thread.isThreadOver() && !m_thread.createThread()) {
        DVRIP_ERROR("%s:%d,condition \"m_thread.createThread()\" failed\n", __FILE__, __LINE__);
    }
    if (!m_eventManager) {
        DVRIP_ERROR("%s:%d,condition \"m_eventManager!= NULL\" failed\n", __FILE__, __LINE__);
    } else if (!m_eventAttached) {
        // Attached once: a restart must not double every alarm.
        m_eventAttached =
            m_eventManager->attach("MessageEnable", Manager::IEventManager::EventProc(&CAlarmCenter::onAppEvent, this));
    }
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (config) {
        Json::Value table;
        config->getConfig("AlarmServer", table);
        if (!m_configAttached) {
            m_configAttached =
                config->attachProc("AlarmServer", Manager::IConfigManager::Proc(&CAlarmCenter::onConfigProc, this));
        }
        onAlarmServerConfig(table);
    }
    return true;
}

bool CAlarmCenter::stop()
{
    {
        Infra::CGuard guard(m_stateMutex);
        m_started = false;
    }
    if (m_thread.isThreadOver()) {
        return true;
    }
    return m_thread.destroyThread();
}

void CAlarmCenter::onConfigProc(const Json::Value& table, int&)
{
    onAlarmServerConfig(table);
}

bool CAlarmCenter::onAlarmServerConfig(const Json::Value& table)
{
    {
        Infra::CGuard guard(m_configMutex);
        m_config = table;
    }
    if (m_timer.isStarted()) {
        m_timer.stopAndWait();
    }
    return m_timer.start(Infra::CTimer::Proc(&CAlarmCenter::onTimerTick, this), 0, 10000, 0, 60000);
}

int CAlarmCenter::alarmType(const std::string& code)
{
    Infra::CGuard guard(m_tableMutex);
    auto it = m_eventTable.find(code);
    return it == m_eventTable.end() ? -1 : it->second;
}

void CAlarmCenter::onAppEvent(const std::string& code, int index, int action, const Json::Value* param,
                              const Json::Value* data)
{
    // The event handler configuration ("MessageEnable") may come as either
    // argument, depending on the sender.
    const bool enabled = (data != nullptr && Utils::jsonGetBool(*data, "MessageEnable")) ||
                         (param != nullptr && Utils::jsonGetBool(*param, "MessageEnable"));
    if (!enabled || index < 0) {
        DVRIP_WARN("%s:%d,onAppEvent params is valid!\n", __FILE__, __LINE__);
        return;
    }
    const int type = alarmType(code);
    if (type < 0) {
        return;
    }
    Json::Value list(Json::arrayValue);
    std::string workCode = code;
    int workIndex = index;
    if (!resolveIndexes(workCode, workIndex, list) && m_eventManager) {
        m_eventManager->getEventIndexes(workCode, list);
    }
    MSG msg;
    msg.action = action;
    msg.code = workCode;
    msg.index = workIndex;
    const int64_t group = workIndex / 32;
    if (action != 0 && action != 1 && action != 3) {
        return;
    }
    if (type == kAnalyseType && action == 1) {
        return;
    }
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            if (!list[i].isNumeric()) {
                continue;
            }
            const int64_t v = Utils::jsonToInt64(list[i]);
            if (v < 0) {
                continue;
            }
            if (workIndex < 32 && v < 32) {
                msg.lowMask |= 1u << v;
            } else if (workIndex >= 32 && v >= 32 * group && v < 32 * (group + 1)) {
                msg.highMask |= 1u << (v % 32);
            }
        }
    }
    m_queue.sendMessage(msg, 0);
}

bool CAlarmCenter::resolveIndexes(std::string& code, int& index, Json::Value& list)
{
    if (code == "AlarmLocal") {
        Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
        int n = 0;
        if (alarm && alarm->getInSlots(n)) {
            const int c = CDVRIPMagicBox::instance()->getChannelCount();
            if (index >= n && index < n + c) {
                Json::Value active(Json::arrayValue);
                if (m_eventManager) {
                    m_eventManager->getEventIndexes("AlarmLocal", active);
                }
                for (Json::ArrayIndex i = 0; active.isArray() && i < active.size(); ++i) {
                    const int64_t v = Utils::jsonToInt64(active[i]);
                    if (active[i].isNumeric() && v >= n && v < n + c) {
                        list.append(static_cast<Json::Int64>(v - n));
                    }
                }
                code = "_AlarmCoaxial_";
                index -= n;
                return true;
            }
        }
    }
    if (code == "AlarmNet") {
        CNetAlarm::instance()->getActiveInputs(list);
        return true;
    }
    return false;
}

void CAlarmCenter::workerLoop(Infra::CThread* thread)
{
    while (thread->looping()) {
        MSG msg;
        if (m_queue.recvMessage(msg, kWorkerWaitMs, true)) {
            dealMessage(msg);
        }
    }
}

void CAlarmCenter::dealMessage(const MSG& msg)
{
    std::string address;
    std::string port;
    if (!getServerAddress(address, port)) {
        return;
    }
    notifyAlarmServer(address, port, buildAlarmMessage(msg));
}

bool CAlarmCenter::getServerAddress(std::string& address, std::string& port)
{
    Infra::CGuard guard(m_configMutex);
    if (!Utils::jsonGetBool(m_config, "Enable")) {
        return false;
    }
    address = Utils::jsonToString(Utils::jsonMember(m_config, "Address"));
    const int32_t number = Utils::jsonToInt(Utils::jsonMember(m_config, "Port"));
    if (address.empty() || number == 0) {
        return false;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", number);
    port = text;
    return true;
}

std::string CAlarmCenter::buildAlarmMessage(const MSG& msg)
{
    const int type = alarmType(msg.code);
    MSG m = msg;
    if (m.code == "HddNumberError") {
        if (m.action == 0) {
            m.lowMask |= 0x80000000u;
        } else {
            m.lowMask &= ~0x80000000u;
        }
    }
    const std::string text = buildAlarmText(m, type);
    return alarmHeader(static_cast<uint32_t>(text.size()), type, m.index / 32) + text;
}

std::string CAlarmCenter::domainName(bool strict)
{
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (!config) {
        return std::string();
    }
    Json::Value ddns;
    config->getConfig("DDNS", ddns);
    for (Json::ArrayIndex i = 0; ddns.isArray() && i < ddns.size(); ++i) {
        const Json::Value& entry = ddns[i];
        if (strict) {
            const Json::Value& enable = Utils::jsonMember(entry, "Enable");
            const Json::Value& host = Utils::jsonMember(entry, "HostName");
            if (enable.isBool() && enable.asBool() && host.isString()) {
                return host.asString();
            }
        } else if (Utils::jsonGetBool(entry, "Enable")) {
            return Utils::jsonToString(Utils::jsonMember(entry, "HostName"));
        }
    }
    return std::string();
}

std::string CAlarmCenter::buildAlarmText(const MSG& msg, int type)
{
    std::string body;
    if (type == kAnalyseType) {
        body += line("Channel", std::to_string(msg.index));
        body += line("VideoAnalyseRule", msg.code);
        body += "AlarmState:2\r\n";
    } else {
        body += line("alarm channel", std::to_string(static_cast<int32_t>(msg.lowMask)));
        if (msg.index >= 32) {
            body += line("HighMask", std::to_string(static_cast<int32_t>(msg.highMask)));
        }
    }
    body += line("Domain name", domainName(false));
    body += line("Time", m_clock().format(Infra::CTime::getFormat().c_str(), 0));
    body += "\r\n";
    return body;
}

bool CAlarmCenter::connectAndSend(const std::string& address, uint16_t port, const std::string& message)
{
    TcpAddress target;
    if (!target.set(address.c_str(), port) || target.family != 0) {
        return false;
    }
    const int fd = CTcpConnector::connect(target, m_netTimeoutMs);
    if (fd < 0) {
        return false;
    }
    const bool sent = CTcpConnector::sendAll(fd, message.data(), message.size(), m_netTimeoutMs);
    ::close(fd);
    return sent;
}

bool CAlarmCenter::notifyAlarmServer(const std::string& address, const std::string& port, const std::string& message)
{
    const uint16_t number = static_cast<uint16_t>(std::strtol(port.c_str(), nullptr, 0));
    if (!connectAndSend(address, number, message)) {
        DVRIP_WARN("%s:%d,notifyAlarmServer is failed!\n", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CAlarmCenter::onTimerTick(unsigned int)
{
    onReportTimer();
}

void CAlarmCenter::onReportTimer()
{
    Infra::CTime moment;
    if (isReportTime(moment)) {
        uploadReport(moment);
    }
}

bool CAlarmCenter::isReportTime(Infra::CTime& moment)
{
    const Infra::CTime now = m_clock();
    Infra::CGuard guard(m_configMutex);
    m_reportTime = m_lastCheck;
    const Json::Value& day = Utils::jsonMember(m_config, "ReportWeekDay");
    const Json::Value& time = Utils::jsonMember(m_config, "ReportTime");
    if (!m_config.isObject() || !day.isIntegral() || !time.isString()) {
        return false;
    }
    const int64_t d = Utils::jsonToInt64(day);
    if (d < 0 || d > 7) {
        return false;
    }
    int hours = -1;
    int minutes = -1;
    int seconds = -1;
    std::sscanf(time.asCString(), "%02d:%02d:%02d", &hours, &minutes, &seconds);
    if (hours < 0 || hours > 23) {
        return false;
    }
    bool result = false;
    const int w = m_reportTime.weekday % 7;
    const bool match = d == 7 || (hours != 0 && w == d) || (hours == 0 && d >= 1 && d == w + 1) ||
                       (hours == 0 && d == 0 && w == 6);
    if (match) {
        m_reportTime = Infra::CTime(m_reportTime.year, m_reportTime.month, m_reportTime.day, hours, 0, 0);
        if (hours == 0) {
            m_reportTime += 86400;
        }
        const int64_t diff = now - m_reportTime;
        // The window holds one or two ticks; each moment is reported once.
        const int64_t key = m_reportTime.localSeconds();
        result = diff >= 0 && diff <= 15 && key != m_lastReported;
        if (result) {
            m_lastReported = key;
            moment = m_reportTime;
        }
    }
    m_lastCheck = now;
    return result;
}

std::string CAlarmCenter::buildReportText(const Infra::CTime& moment, const std::string& globalIp)
{
    std::string timeText;
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (config) {
        Json::Value locales;
        config->getConfig("Locales", locales);
        const Json::Value& format = Utils::jsonMember(locales, "TimeFormat");
        if (format.isString()) {
            timeText = moment.format(format.asCString(), 7);
        }
    }
    return line("Domain name", domainName(true)) + line("Global IP", globalIp) + line("Time", timeText) + "\r\n";
}

void CAlarmCenter::uploadReport(const Infra::CTime& moment)
{
    std::string address;
    int32_t port;
    {
        Infra::CGuard guard(m_configMutex);
        const Json::Value& a = Utils::jsonMember(m_config, "Address");
        const Json::Value& p = Utils::jsonMember(m_config, "Port");
        if (!m_config.isObject() || !a.isString() || !p.isIntegral()) {
            return;
        }
        address = a.asString().substr(0, 63);
        port = Utils::jsonToInt(p);
    }
    std::string globalIp;
    Component::TComPtr<NetApp::INetApp> netApp = Component::getLocalInstance<NetApp::INetApp>();
    Json::Value info;
    if (netApp && netApp->getNetInfo(info)) {
        const Json::Value& ip = Utils::jsonMember(info, "IPAddress");
        if (ip.isString()) {
            globalIp = ip.asString();
        }
    }
    const std::string body = buildReportText(moment, globalIp);
    const std::string message = alarmHeader(static_cast<uint32_t>(body.size()), kReportType, 0) + body;
    if (!connectAndSend(address, static_cast<uint16_t>(port), message)) {
        DVRIP_WARN("%s::%s:%d auto upload report create client failed!\n", __FILE__, __func__, __LINE__);
    }
}

namespace {

class CAlarmCenterFactory : public Zolva2ProtocolCompact::IAlarmCenter::IFactory {
public:
    CAlarmCenterFactory() { registerFactory(Zolva2ProtocolCompact::IAlarmCenter::iid()); }
    ~CAlarmCenterFactory() override { unregisterFactory(Zolva2ProtocolCompact::IAlarmCenter::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return CAlarmCenter::instance(); }
};

} // namespace

void initAlarmCenterFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { static CAlarmCenterFactory factory; });
}

} // namespace DVRIP
} // namespace Zolva
