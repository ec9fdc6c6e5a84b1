// The device compacts (PTZ, talkback, local alarms, work state, serial
// ports, channel titles, I-frames, screen split, time, device control)
// driven by a list of operations, over stored tables and component answers
// that the input also gives, as a hand-edited "config1" and odd devices
// could hold them. The input is the operation bytes, optionally followed by
// a NUL byte and a JSON object of stored tables; its members "PtzCaps",
// "AlarmCounts", "Ports", "Cameras", "Mobile", "Targets", "ShareComConfig",
// "Defaults" (default tables by name), "Disks" (disk information by name)
// and "RemoteDevices" are what the fake components answer. The device has four channels; PTZ timers fire
// only when an operation says so.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDeviceDiscovery.h"
#include "app/local/IEventManager.h"
#include "app/local/INetApp.h"
#include "app/local/IRemoteDeviceManager.h"
#include "app/local/ISplit.h"
#include "app/local/IDevAudioDec.h"
#include "app/local/IDevAudioEnc.h"
#include "app/local/IDevCommPort.h"
#include "app/local/IDevVideoEnc.h"
#include "app/local/ILog.h"
#include "app/local/ILogicDeviceManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/IPtz.h"
#include "app/local/IStorage.h"
#include "app/local/LocalFactories.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/IControlDeviceCompact.h"
#include "dvrip/src/compact/ILocalAlarmSetCompact.h"
#include "dvrip/src/compact/IModifyChannelTitleCompact.h"
#include "dvrip/src/compact/IPtzControlCompact.h"
#include "dvrip/src/compact/IQueryWorkStateCompact.h"
#include "dvrip/src/compact/IScreenSplitCompact.h"
#include "dvrip/src/compact/IShareCommCompact.h"
#include "dvrip/src/compact/ICtrlIFrameCompact.h"
#include "dvrip/src/compact/ITalkBackCompact.h"
#include "dvrip/src/compact/ITimeManagerCompact.h"
#include "dvrip/src/compact/PtzTimer.h"
#include "dvrip/src/compact/TimeManagerCompact.h"
#include "fuzz/support/FuzzComponents.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::Zolva2ProtocolCompact;

namespace {

using VlFuzz::FuzzConfigManager;
using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

Json::Value g_tables;

const Json::Value& answer(const char* name)
{
    return Utils::jsonMember(g_tables, name);
}

class FuzzAlarm : public TFuzzComponent<Comm::IAlarm> {
public:
    bool getInSlots(int& n) override
    {
        n = Utils::jsonToInt(Utils::jsonIndex(answer("AlarmCounts"), 0));
        return true;
    }
    bool getOutSlots(int& n) override
    {
        n = Utils::jsonToInt(Utils::jsonIndex(answer("AlarmCounts"), 1));
        return true;
    }
};

class FuzzPtz : public TFuzzComponent<Comm::IPtz> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = answer("PtzCaps");
        return true;
    }
    bool start(const char* name, int, int, int, int) override { return name != nullptr; }
    bool stop(const char* name, int, int, int, int) override { return name != nullptr; }
};

class FuzzCommPort : public TFuzzComponent<Comm::IDevCommPort> {
public:
    bool getAttribute(Json::Value& attributes) override
    {
        attributes = Utils::jsonIndex(answer("Ports"), m_index);
        return true;
    }
    bool attach(DataProc) override { return true; }
    bool detach(DataProc) override { return true; }
    bool write(const uint8_t*, int32_t length, int32_t& written) override
    {
        written = length;
        return true;
    }
    int m_index = 0;
};

class FuzzLogicDevices : public TFuzzComponent<DeviceManager::ILogicDeviceManager> {
public:
    bool getConnectState(int channel, const char*, int* state) override
    {
        *state = Utils::jsonToInt(Utils::jsonMember(Utils::jsonIndex(answer("Cameras"), channel), "State"));
        return true;
    }
    bool getChannel(int channel, Json::Value& camera) override
    {
        camera = Utils::jsonIndex(answer("Cameras"), channel);
        return !camera.isNull();
    }
};

class FuzzNetApp : public TFuzzComponent<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    bool getDialInfo(const char*, Json::Value& info) override
    {
        info = answer("Mobile");
        return true;
    }
    bool getMobileRSSI(const char*, Json::Value& signal) override
    {
        signal = answer("Mobile");
        return true;
    }
    bool adjustTimeWithNTP(const char* address, int, int) override { return address != nullptr; }
};

class FuzzStorage : public TFuzzComponent<Storage::IStorage> {
public:
    bool getISCSITargetsAll(Json::Value& targets) override
    {
        targets = answer("Targets");
        return true;
    }
    bool getDeviceNames(Json::Value& names) override
    {
        names = Json::Value(Json::arrayValue);
        if (answer("Disks").isObject()) {
            for (const std::string& name : answer("Disks").getMemberNames())
                names.append(name);
        }
        return true;
    }
};

// The disk of the name it was made for, as "Disks" describes it.
class FuzzDisk : public TFuzzComponent<Storage::IDevStorage> {
public:
    bool getDeviceInfo(Json::Value& info) override
    {
        info = Utils::jsonMember(answer("Disks"), m_name);
        return true;
    }
    bool formatPartition(const char* partition, const char* fileSystem) override
    {
        return partition != nullptr && fileSystem != nullptr;
    }
    bool eject() override { return true; }
    std::string m_name;
};

class FuzzDisks : public Storage::IDevStorage::IFactory {
public:
    FuzzDisks() { registerFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        m_disk.m_name = name;
        return &m_disk;
    }
    Component::IUnknown* create(int) override { return nullptr; }

private:
    FuzzDisk m_disk;
};

class FuzzWorkDirectory : public TFuzzComponent<Storage::IWorkDirectory> {
public:
    bool setGroup(const char* group) override { return group != nullptr; }
};

class FuzzLog : public TFuzzComponent<Manager::ILog> {
public:
    bool addLog(const char*, const Json::Value&, int) override { return true; }
    bool clear() override { return true; }
};

class FuzzSplit : public TFuzzComponent<Display::ISplit> {
public:
    bool setMode(int, int) override { return true; }
};

class FuzzRemoteDevices : public TFuzzComponent<DeviceManager::IRemoteDeviceManager> {
public:
    bool getDeviceConfig(const char*, Json::Value&) override { return false; }
    bool getDeviceInfoAll(Json::Value& devices) override
    {
        devices = answer("RemoteDevices");
        return true;
    }
};

class FuzzDiscovery : public TFuzzComponent<NetApp::IDeviceDiscovery> {
public:
    bool setConfig(const char* mac, const char* user, const char* password, const Json::Value& config) override
    {
        Utils::jsonWriteCompact(config);
        return mac != nullptr && user != nullptr && password != nullptr;
    }
};

class FuzzEvents : public TFuzzComponent<Manager::IEventManager> {
public:
    bool notify(const std::string&, int, int, const Json::Value*, const Json::Value* data) override
    {
        if (data != nullptr)
            Utils::jsonWriteCompact(*data);
        return true;
    }
};

// The stored tables, with the defaults of "Defaults".
class FuzzDefaultsConfigManager : public FuzzConfigManager {
public:
    bool getDefault(const char* name, Json::Value& table) override
    {
        const Json::Value& stored = Utils::jsonMember(answer("Defaults"), name);
        if (stored.isNull())
            return false;
        table = stored;
        return true;
    }
};

class FuzzAudioEnc : public TFuzzComponent<Media::IDevAudioEnc> {
public:
    bool start(Proc proc) override
    {
        // One packet at once, as an encoder's thread would deliver it.
        Memory::CPacket packet;
        proc(0, packet);
        return true;
    }
    bool stop(Proc) override { return true; }
    bool setFormat(const Json::Value& format) override
    {
        Utils::jsonWriteCompact(format);
        return true;
    }
};

class FuzzAudioDec : public TFuzzComponent<Media::IDevAudioDec> {
public:
    bool start() override { return true; }
    bool stop() override { return true; }
    bool play(const uint8_t* data, int32_t length, float) override { return data != nullptr && length >= 0; }
};

class FuzzMagicBox : public TFuzzComponent<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::strcmp(name, "ShareComConfig") == 0)
            value = answer("ShareComConfig");
        else if (std::strcmp(name, "MaxRemoteInputChannels") == 0)
            value = 4;
        return true;
    }
};

class FuzzClient : public Component::IClient {
public:
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("Fuzz", 1, 0, 0, "", "Jan  1 2020"); }
    bool checkBroken() override { return false; }
    bool login() override { return true; }
    bool logout() override { return true; }
    bool getID(int& id) override
    {
        id = 1;
        return true;
    }
    bool setCurrentTime(const Infra::CTime& time, int) override { return time.year >= 2000; }
};

class FuzzCommPorts : public Comm::IDevCommPort::IFactory {
public:
    FuzzCommPorts() { registerFactory(Comm::IDevCommPort::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& count) override
    {
        count = static_cast<int>(answer("Ports").isArray() ? answer("Ports").size() : 0);
        return true;
    }
    Component::IUnknown* create(int port) override
    {
        m_port.m_index = port;
        return &m_port;
    }

private:
    FuzzCommPort m_port;
};

class FuzzClients : public Component::IClient::IFactory {
public:
    FuzzClients() { registerFactory(Component::IClient::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const Component::ServerInfo&) override { return new FuzzClient; }
};

// PTZ timers that run only when an operation fires them.
class FuzzTimer : public DVRIP::IPtzTimer {
public:
    bool start(const Infra::CTimer::Proc& proc, unsigned int, unsigned int period, unsigned int parameter,
               unsigned int) override
    {
        m_proc = proc;
        m_parameter = parameter;
        m_period = period;
        m_started = true;
        return true;
    }
    bool stop() override
    {
        bool was = m_started;
        m_started = false;
        return was;
    }
    bool stopAndWait() override
    {
        m_started = false;
        return true;
    }
    void fire()
    {
        if (!m_started)
            return;
        if (m_period == 0)
            m_started = false;
        m_proc(m_parameter);
    }

private:
    Infra::CTimer::Proc m_proc;
    unsigned int m_parameter = 0;
    unsigned int m_period = 0;
    bool m_started = false;
};

std::vector<FuzzTimer*>* g_timers = nullptr;

std::unique_ptr<DVRIP::IPtzTimer> makeFuzzTimer(const char*)
{
    auto timer = std::make_unique<FuzzTimer>();
    g_timers->push_back(timer.get());
    return timer;
}

void noSleep(unsigned int) {}

void onTalkData(int, Memory::CPacket&) {}
void onPortData(const uint8_t*, int32_t) {}

// Reads the operation bytes; past the end everything reads 0.
struct Reader : VlFuzz::ByteReader {
    Reader(const uint8_t* bytes, size_t length) : VlFuzz::ByteReader{bytes, length} {}
    bool more() const { return at < size; }
    // `n` bytes, padded with 0 past the end.
    std::vector<uint8_t> bytes(size_t n)
    {
        std::vector<uint8_t> out(n, 0);
        for (uint8_t& b : out)
            b = byte();
        return out;
    }
};

template <class I>
Component::TComPtr<I> compact()
{
    return Component::getComponentInstance<I>(Component::ComSelChannelInfo(-1, nullptr, -1));
}

void ptz(Reader& in)
{
    int channel = static_cast<int8_t>(in.byte());
    Component::TComPtr<IPtzControlCompact> c =
        Component::getComponentInstance<IPtzControlCompact>(channel, Component::ComSelChannelInfo());
    std::vector<uint8_t> record = in.bytes(20);
    if (c)
        c->ptzControl(record.data());
}

void fireTimer(Reader& in)
{
    if (!g_timers->empty())
        (*g_timers)[in.byte() % g_timers->size()]->fire();
}

void localAlarms(Reader& in)
{
    Component::TComPtr<ILocalAlarmSetCompact> c = compact<ILocalAlarmSetCompact>();
    uint8_t op = in.byte();
    int32_t count = in.byte() % 21;
    std::vector<uint8_t> states = in.bytes(20);
    uint8_t has = 0;
    switch (op % 6) {
    case 0: c->getAlarmInEnable(states.data(), count); break;
    case 1: c->getAlarmOutState(states.data(), count, has); break;
    case 2: c->setAlarmInEnable(states.data(), count); break;
    case 3: c->setAlarmOutState(states.data(), count); break;
    case 4: c->getAlarmOutMode(states.data(), count); break;
    default: c->setAlarmOutMode(states.data(), count); break;
    }
}

void workState(Reader& in)
{
    Component::TComPtr<IQueryWorkStateCompact> c = compact<IQueryWorkStateCompact>();
    std::vector<uint8_t> buffer(1024, 0);
    // The caller's buffer size, as the handler passes it (at most 1024).
    uint32_t length = std::min<uint32_t>(in.byte() * 8u, static_cast<uint32_t>(buffer.size()));
    switch (in.byte() % 6) {
    case 0: c->getRecordState(buffer.data(), length); break;
    case 1: c->getExtraRecordState(buffer.data(), length); break;
    case 2: c->getEventState(buffer.data(), length); break;
    case 3: c->getMobileNetInfo(nullptr, buffer.data()); break;
    case 4: {
        std::vector<std::string> names;
        c->getISCSITargets(names);
        break;
    }
    default: {
        RemoteDeviceInfo info;
        std::memset(&info, 0, sizeof info);
        c->getRemoteDeviceInfo(static_cast<int8_t>(in.byte()), info);
        break;
    }
    }
    if (length > buffer.size())
        std::abort();
}

void serialPort(Reader& in)
{
    uint32_t type = in.byte() % 3;
    uint32_t port = in.byte() % 8;
    Component::TComPtr<IShareCommCompact> c =
        Component::getComponentInstance<IShareCommCompact>(type, port, Component::ComSelChannelInfo(-1, nullptr, -1));
    uint8_t op = in.byte();
    std::vector<uint8_t> line = in.bytes(4);
    CommAttribute attribute{line[0], line[1], line[2], line[3]};
    uint8_t attached = 0;
    switch (op % 5) {
    case 0: c->setCommConfig(attribute); break;
    case 1: c->queryCommStatesAndAttributes(attached, attribute); break;
    case 2: c->writeCommData(line.data(), 4); break;
    case 3: c->setCommDataProc((op & 0x80) != 0, IShareCommCompact::DataProc(&onPortData)); break;
    default: c->setRecordCommData(op); break;
    }
}

void titles(Reader& in)
{
    std::vector<std::string> list(in.byte() % 8);
    for (std::string& title : list) {
        std::vector<uint8_t> text = in.bytes(in.byte() % 16);
        title.assign(text.begin(), text.end());
    }
    compact<IModifyChannelTitleCompact>()->modifyChannelTitle(list);
}

void singleOperations(Reader& in)
{
    std::vector<uint8_t> record = in.bytes(32);
    switch (in.byte() % 3) {
    case 0: compact<ICtrlIFrameCompact>()->ctrlIFrame(record.data()); break;
    case 1: compact<IScreenSplitCompact>()->setScreenSplit(record.data()); break;
    default: {
        Infra::CTime time(2000 + record[0], record[1], record[2], record[3], record[4], record[5]);
        Component::getComponentInstance<ITimeManagerCompact>(Component::ComSelChannelInfo(-1, nullptr, 1))
            ->setSystemTime(time);
        break;
    }
    }
}

void talk(Reader& in)
{
    TalkBackCompactKey key{static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte()), in.byte()};
    Component::TComPtr<ITalkBackCompact> c =
        Component::getComponentInstance<ITalkBackCompact>(key, Component::ComSelChannelInfo(-1, nullptr, key.id));
    if (!c)
        return;
    ITalkBackCompact::Proc proc(&onTalkData);
    const uint8_t ops = in.byte();
    for (int bit = 0; bit < 8; ++bit) {
        if ((ops & (1u << bit)) == 0)
            continue;
        switch (bit) {
        case 0: c->init(); break;
        case 1: c->setAudioInFormat(in.byte()); break;
        case 2: c->startAudioEnc(proc); break;
        case 3: c->startAudioDec(); break;
        case 4: c->putAudioData(reinterpret_cast<const uint8_t*>("data"), 4); break;
        case 5: c->stopAudioDec(); break;
        case 6: c->stopAudioEnc(proc); break;
        default: c->attachAudioDecProc(proc); break;
        }
    }
}

void controlDevice(Reader& in)
{
    Component::TComPtr<IControlDeviceCompact> c = compact<IControlDeviceCompact>();
    switch (in.byte() % 9) {
    case 0: {
        int32_t flag = in.byte() & 1;
        c->restoreConfig(static_cast<int8_t>(in.byte()), &flag);
        break;
    }
    case 1: c->ctrlHdd(static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte()), nullptr); break;
    // The action follows 1.5 s later on a timer worker.
    case 2: c->reboot(); break;
    case 3: c->shutdown(); break;
    case 4: c->clearLog(in.byte()); break;
    case 5: c->syncNTPTime(); break;
    case 6: {
        const int32_t modes[2] = {static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte())};
        c->setSplitMode(modes);
        break;
    }
    case 7: {
        std::vector<uint8_t> record = in.bytes(AddressRecordLayout::size);
        c->modifyIpByBroadcast(record.data());
        break;
    }
    default: {
        std::vector<uint8_t> record = in.bytes(128);
        c->trafficManualSnap(record.data());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDeviceFolder(2, 2);
    Local::initLocalMediaFactories();
    new TFuzzFactory<Manager::IConfigManager, FuzzDefaultsConfigManager>();
    new TFuzzFactory<Manager::IMagicBox, FuzzMagicBox>();
    new TFuzzFactory<Comm::IAlarm, FuzzAlarm>();
    new TFuzzFactory<Comm::IPtz, FuzzPtz, int>();
    new TFuzzFactory<DeviceManager::ILogicDeviceManager, FuzzLogicDevices>();
    new TFuzzFactory<NetApp::INetApp, FuzzNetApp>();
    new TFuzzFactory<Storage::IStorage, FuzzStorage>();
    new TFuzzFactory<Media::IDevAudioEnc, FuzzAudioEnc, int, int>();
    new TFuzzFactory<Media::IDevAudioDec, FuzzAudioDec, int, int>();
    new FuzzCommPorts();
    new FuzzDisks();
    new TFuzzFactory<Storage::IWorkDirectory, FuzzWorkDirectory, const std::string&>();
    new TFuzzFactory<Manager::ILog, FuzzLog>();
    new TFuzzFactory<Display::ISplit, FuzzSplit, int>();
    new TFuzzFactory<DeviceManager::IRemoteDeviceManager, FuzzRemoteDevices>();
    new TFuzzFactory<NetApp::IDeviceDiscovery, FuzzDiscovery>();
    new TFuzzFactory<Manager::IEventManager, FuzzEvents>();
    new FuzzClients();
    FuzzConfigManager::tables = &g_tables;
    g_timers = new std::vector<FuzzTimer*>;
    DVRIP::setPtzTimerMaker(&makeFuzzTimer);
    DVRIP::CTimeManagerCompact::setSleep(&noSleep);
    DVRIP::initCompactFactories();
    // The login's client that the time compact finds.
    Component::ServerInfo server{};
    static Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(server, Component::localClassId, Component::emptyServerInfo);
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\0', size));
    const size_t opsSize = split != nullptr ? static_cast<size_t>(split - data) : size;
    g_tables = Json::Value();
    if (split != nullptr)
        Utils::jsonParse(reinterpret_cast<const char*>(split + 1), reinterpret_cast<const char*>(data + size),
                         g_tables);
    Reader in(data, opsSize);
    for (int n = 0; in.more() && n < 64; ++n) {
        switch (in.byte() % 9) {
        case 0: ptz(in); break;
        case 1: fireTimer(in); break;
        case 2: localAlarms(in); break;
        case 3: workState(in); break;
        case 4: serialPort(in); break;
        case 5: titles(in); break;
        case 6: singleOperations(in); break;
        case 7: talk(in); break;
        default: controlDevice(in); break;
        }
    }
    return 0;
}
