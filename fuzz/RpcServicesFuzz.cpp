// The handlers of the JSON-RPC services built on the service template, as
// a logged-in peer reaches them, called in process: the first input byte
// picks the service (its remainder by the number of services) and, in the
// bits of its quotient, whether an object of it is made first (and the
// service's set-up call made, such as the upgrader's prepare or a
// subscription) and named in "object" and ".params.this" (1, 2), and
// whether the request text also goes as its binary part (4, with
// ".params.length" its size unless given); the second picks the method by its place in the service's
// listMethod; the rest is the request as JSON text, whose "method" is then
// set to that name. The run's folder is a fresh one with an "Upgrade"
// folder for the upgrader.
//
// The event manager, log, print log, console, intervideo and record
// managers are the target's own, which answer every call and call back at
// once with what the request gave them: a notified event, a console
// command, a record-file filter as the file's information, event links of
// unended names. The detectors, video statistics and analysers report an
// event as they are attached and as they are asked for their capabilities
// (or started), and the heat map's picture is as long as its info's text.
// So are the encoder's stream port (which pushes one unit
// as it binds) and the transmit senders (whose stop reports an end mark),
// and the network applications: device discovery (a refresh reports its
// devices back as found), certificates (a record filled to every field's
// width), the DDNS client (answers at once), the mobile modules, NAT and
// UPnP; and the alarm, vehicle and password-contact components. The
// configuration service works on the device's own configuration store.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConsole.h"
#include "app/local/IEventManager.h"
#include "app/local/IPtz.h"
#include "app/local/ILog.h"
#include "app/local/IRecordManager.h"
#include "app/local/LocalFactories.h"
#include "fuzz/support/FuzzComponents.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/MediaFrame.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/comm/PtzService.h"
#include "rpcserver/netapp/CertDdnsServices.h"
#include "rpcserver/netapp/DevDiscoveryService.h"
#include "rpcserver/netapp/MobileServices.h"
#include "rpcserver/netapp/NetAppService.h"
#include "rpcserver/manager/ConfigManagerService.h"
#include "rpcserver/manager/ConsoleService.h"
#include "rpcserver/manager/DockUserService.h"
#include "rpcserver/manager/EventManagerService.h"
#include "rpcserver/manager/IIntervideoManager.h"
#include "rpcserver/manager/IPrintLog.h"
#include "rpcserver/manager/InterVideoService.h"
#include "rpcserver/manager/LocalesService.h"
#include "rpcserver/manager/LogService.h"
#include "rpcserver/manager/PrintLogService.h"
#include "rpcserver/manager/SystemOperatorService.h"
#include "rpcserver/manager/UpgradeService.h"
#include "rpcserver/manager/UserManagerService.h"
#include "app/local/IDevVideoDetect.h"
#include "rpcserver/func/IMonitorTransSender.h"
#include "rpcserver/func/IPlayTransSender.h"
#include "rpcserver/func/MonitorTransSenderService.h"
#include "rpcserver/func/OSDManagerService.h"
#include "rpcserver/func/PlayTransSenderService.h"
#include "app/local/IAlarm.h"
#include "rpcserver/comm/AlarmService.h"
#include "rpcserver/securityapp/PasswdFindService.h"
#include "rpcserver/vehicle/PositionManagerService.h"
#include "rpcserver/vehicle/VehicleServices.h"
#include "rpcserver/storage/DevStorageService.h"
#include "rpcserver/storage/FtpTestService.h"
#include "rpcserver/storage/IFtpTest.h"
#include "rpcserver/storage/IStorageFunc.h"
#include "rpcserver/storage/MediaFileService.h"
#include "rpcserver/storage/StorageService.h"
#include "rpcserver/storage/WorkDirectoryService.h"
#include "rpcserver/intelli/DevVideoAnalyseService.h"
#include "rpcserver/intelli/IDevVideoAnalyse.h"
#include "rpcserver/intelli/IIntelli.h"
#include "rpcserver/intelli/IVideoStatServer.h"
#include "rpcserver/intelli/IntelliServices.h"
#include "rpcserver/intelli/VideoStatServerService.h"
#include "rpcserver/media/DetectServices.h"
#include "rpcserver/media/DevVideoEncodeService.h"
#include "rpcserver/media/IDevAudioDetect.h"
#include "rpcserver/media/DevAudioEncodeService.h"
#include "rpcserver/media/DevAudioInputService.h"
#include "rpcserver/media/DevVideoInputService.h"
#include "rpcserver/media/DevVideoOutputService.h"
#include "rpcserver/media/EncodeManagerService.h"
#include "rpcserver/media/LensManagerService.h"
#include "rpcserver/media/SpeakService.h"
#include "rpcserver/media/IVideoStreamPort.h"
#include "rpcserver/record/RecordManagerService.h"
#include "rpcserver/storage/MediaFileFindService.h"
#include "rpcserver/videoinanalyse/IVideoInAnalyse.h"
#include "rpcserver/videoinanalyse/VideoInAnalyseService.h"

using namespace Zolva;

namespace {

using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

// A factory for the class a service without a session asks for (""), as
// the services over the session's target class do.
template <class I, class Object, class... Args>
class TSessionlessFactory : public I::IFactory {
public:
    TSessionlessFactory() { this->registerFactory(I::iid()); }
    const char* clsid() override { return ""; }
    Component::IUnknown* create(Args...) override { return &m_object; }

private:
    Object m_object;
};

class FuzzEventManager : public TFuzzComponent<Manager::IEventManager> {
public:
    bool attach(const char*, EventProc proc) override
    {
        m_proc = proc;
        return true;
    }
    bool detach(const char*, EventProc) override
    {
        m_proc = EventProc();
        return true;
    }
    bool notify(const std::string& code, int index, int action, const Json::Value* param,
                const Json::Value* data) override
    {
        if (!m_proc.empty())
            m_proc(code, index, action, param, data->isNull() ? nullptr : data);
        return true;
    }
    bool enumActiveEvents(EnumProc proc, EnumProc) override
    {
        EventState state;
        state.code = "VideoMotion";
        return proc(state);
    }
    bool getEventLink(const char* code, EventLink& link) override
    {
        link.count = static_cast<uint32_t>(std::strlen(code)) * 0x01010101u;
        std::memset(link.names, code[0], sizeof(link.names));
        return true;
    }
    bool getEventMask(const std::string&, uint32_t& mask) override
    {
        mask = 0xFFFFFFFFu;
        return true;
    }
    bool confirmEventByPassword(const char*, const char*, int, const char*) override { return true; }

private:
    EventProc m_proc;
};

class FuzzLog : public TFuzzComponent<Manager::ILog> {
public:
    bool startFind(const Json::Value&, int& token) override
    {
        token = -1;
        return true;
    }
    bool doFind(int, unsigned int count, int& found, Json::Value& items) override
    {
        found = static_cast<int>(count);
        items = Json::Value(Json::arrayValue);
        return true;
    }
    bool doSeekFind(int, int offset, int, int& found, Json::Value& items) override
    {
        found = offset;
        items["offset"] = offset;
        return offset >= 0;
    }
    bool append(const char*, const Json::Value& detail, const char*, const char*) override { return detail.isObject(); }
};

class FuzzPrintLog : public TFuzzComponent<Manager::IPrintLog> {
public:
    bool startFind(const Json::Value&, unsigned int& token) override
    {
        token = 1;
        return true;
    }
    bool doFind(unsigned int, unsigned int count, unsigned int& found, Json::Value&) override
    {
        found = count;
        return true;
    }
};

class FuzzConsole : public TFuzzComponent<Manager::IConsole> {
public:
    bool attach(ResultProc proc) override
    {
        m_proc = proc;
        return true;
    }
    bool detach(ResultProc) override
    {
        m_proc = ResultProc();
        return true;
    }
    bool runCmd(const char* command) override
    {
        if (!m_proc.empty())
            m_proc(Json::Value(command));
        return true;
    }

private:
    ResultProc m_proc;
};

class FuzzIntervideo : public TFuzzComponent<Manager::IIntervideoManager> {
public:
    bool getVersion(const char* name, Json::Value& info) override
    {
        info = name;
        return true;
    }
};

// Reports every filter it is given back as a record file.
class FuzzRecordManager : public TFuzzComponent<Record::IRecordManager> {
public:
    bool attachFileProc(const Json::Value& filter, const FileProc& proc) override
    {
        m_proc = proc;
        m_filter = filter;
        return true;
    }
    bool detachFileProc(const Json::Value& filter, const FileProc&) override
    {
        m_proc = FileProc();
        report(filter);
        return true;
    }
    bool start() override
    {
        report(m_filter);
        return true;
    }
    bool flush(int channel, const char*) override
    {
        Json::Value info;
        info["Channel"] = channel;
        info["Events"].append("VideoMotion");
        report(info);
        return true;
    }

private:
    void report(const Json::Value& info)
    {
        Stream::CMediaFrame frame(16);
        if (!m_proc.empty())
            m_proc(info, frame);
    }

    FileProc m_proc;
    Json::Value m_filter;
};

class FuzzStreamPort : public TFuzzComponent<Stream::IVideoStreamPort> {
public:
    bool start(int session, int& port, std::string& authInfo) override
    {
        port = session;
        authInfo = "fuzz";
        return true;
    }
    bool stop(int) override { return true; }
    bool stopSub(const char*) override { return true; }
    bool getMediaInfoType(std::string& type) override
    {
        type = "binary";
        return true;
    }
    // Only the text start handed out gets here: a negative session refuses.
    bool startSub(int session, const char* authInfo, uint32_t, DataProc proc) override
    {
        Memory::CPacket extra(4);
        int result = 0;
        proc(reinterpret_cast<const uint8_t*>(authInfo), static_cast<int>(std::strlen(authInfo)), &extra, result);
        return session >= 0;
    }
};

class FuzzMonitorSender : public TFuzzComponent<Function::IMonitorTransSender> {
public:
    bool start(int, Function::TransAddress address, int, const Function::MonitorStreamFormat* stream,
               unsigned int* token) override
    {
        *token = static_cast<unsigned char>(address.addr[127]) + static_cast<unsigned char>(stream->streamPackage[55]);
        return true;
    }
    bool setIFrame(unsigned int) override { return true; }
    bool stop(unsigned int token) override { return token != 1; }
};

class FuzzPlaySender : public TFuzzComponent<Function::IPlayTransSender> {
public:
    bool start(int, Function::TransAddress address, int, const Function::PlaybackInfo* info,
               unsigned int* token) override
    {
        *token = static_cast<unsigned char>(address.addr[127]) + static_cast<unsigned char>(info->streamPackage[87]);
        return true;
    }
    bool stop(unsigned int token) override
    {
        if (!m_proc.empty())
            m_proc(token);
        return true;
    }
    bool getSpeed(unsigned int token, float* speed) override
    {
        *speed = static_cast<float>(token);
        return true;
    }
    bool setSpeed(unsigned int, float) override { return true; }
    bool seekBySeconds(unsigned int, int, int) override { return true; }
    bool attachEndMark(EndMarkProc proc) override
    {
        m_proc = proc;
        return true;
    }
    bool detachEndMark(EndMarkProc) override
    {
        m_proc = EndMarkProc();
        return true;
    }

private:
    EndMarkProc m_proc;
};

// A head that answers every move, keeps the procedures it is given and
// reports an event of each kind for channels 0 and 1 on reset.
class FuzzPtz : public TFuzzComponent<Comm::IPtz> {
public:
    bool getProtocolList(Json::Value& list) override
    {
        list.append("Fuzz");
        return true;
    }
    bool moveContinuously(const Comm::PtzVector&, int) override { return true; }
    bool stopMove() override { return true; }
    bool start(const char*, int, int, int, int) override { return true; }
    bool stop(const char* code, int, int, int, int) override { return code[0] != 0; }
    bool gotoPreset(int, const Comm::PtzVector&) override { return true; }
    bool setMotorSteps(const Comm::PtzMotorSteps&, const Comm::PtzVector&) override { return true; }
    bool getStartupStatus(std::string& status) override
    {
        status = "Fuzz";
        return true;
    }
    bool attachStatusProc(const EventProc& p) override { return keep(0, p); }
    bool detachStatusProc(const EventProc& p) override { return drop(0, p); }
    bool attachViewRangeStatus(const EventProc& p) override { return keep(1, p); }
    bool detachViewRangeStatus(const EventProc& p) override { return drop(1, p); }
    bool attachWeatherInfo(const EventProc& p) override { return keep(2, p); }
    bool detachWeatherInfo(const EventProc& p) override { return drop(2, p); }
    bool reset() override
    {
        for (const std::vector<EventProc>& procs : m_procs)
            for (const EventProc& p : std::vector<EventProc>(procs))
                for (int channel = 0; channel < 2; ++channel)
                    p(channel, Json::Value(channel));
        return true;
    }

private:
    bool keep(int kind, const EventProc& p)
    {
        m_procs[kind].push_back(p);
        return true;
    }
    bool drop(int kind, const EventProc& p)
    {
        for (auto it = m_procs[kind].begin(); it != m_procs[kind].end(); ++it)
            if (*it == p) {
                m_procs[kind].erase(it);
                return true;
            }
        return false;
    }
    std::vector<EventProc> m_procs[3];
};

// Storage components that fill whatever room they get to its last byte
// without a terminating zero and report more records than they were given.
class FuzzStorage : public TFuzzComponent<Storage::IStorage> {
public:
    bool getBitmap(const int32_t* channels, int channelCount, const char*, const char*, int,
                   Storage::BitmapRecord* records, int& recordCount) override
    {
        for (int i = 0; i < channelCount; ++i) {
            records[i].channel = channels[i];
            std::memset(records[i].bitmap, '1', sizeof(records[i].bitmap));
        }
        recordCount = channelCount + 5;
        return true;
    }
    bool attachRecordInfo(int, int, const RecordInfoProc& proc) override
    {
        m_procs.push_back(proc);
        return true;
    }
    bool detachRecordInfo(const RecordInfoProc& proc) override
    {
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it)
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        return false;
    }
    bool markFile(const std::string& name, bool) override
    {
        Json::Value info;
        info["file"] = name;
        for (const RecordInfoProc& proc : std::vector<RecordInfoProc>(m_procs))
            proc(info);
        return true;
    }
    bool getStreamUri(const std::string& name, std::string& uri) override
    {
        uri = name;
        return true;
    }

private:
    std::vector<RecordInfoProc> m_procs;
};

class FuzzStorageFunc : public TFuzzComponent<StorageFunc::IStorage> {
public:
    bool getBoundTimeEx(const int32_t* disks, int diskCount, StorageFunc::BoundTimeRecord* records,
                        int& recordCount) override
    {
        for (int i = 0; i < diskCount; ++i) {
            std::memset(&records[i], '2', sizeof(records[i]));
            records[i].disk = disks[i];
        }
        recordCount = diskCount * 2 + 1;
        return true;
    }
    bool getBitmapEx(const int32_t yearMonth[2], uint32_t& days) override
    {
        days = static_cast<uint32_t>(yearMonth[0] ^ yearMonth[1]);
        return true;
    }
};

class FuzzTank : public TFuzzComponent<StorageFunc::IStorageFunc> {
public:
    bool getTankInfo(Json::Value& info) override
    {
        info = "not an object";
        return true;
    }
};

class FuzzWorkDirectory : public TFuzzComponent<Storage::IWorkDirectory> {
public:
    bool getBoundTime(const char*, Infra::SystemTime& start, Infra::SystemTime& end) override
    {
        start = Infra::SystemTime{-2147483647 - 1, 99, 99, 9, 99, 99, 99, 0};
        end = start;
        return true;
    }
    bool getFreeSpace(uint64_t& bytes) override
    {
        bytes = ~uint64_t(0);
        return true;
    }
};

class FuzzDisk : public TFuzzComponent<Storage::IDevStorage> {
public:
    bool formatDevice(const Storage::PartInfo* parts, unsigned count) override
    {
        unsigned sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += parts[i].fs + parts[i].percent;
        return sum != 0;
    }
};

class FuzzDisks : public Storage::IDevStorage::IFactory {
public:
    FuzzDisks() { registerFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string&) override { return &m_disk; }
    Component::IUnknown* create(int) override { return &m_disk; }

private:
    FuzzDisk m_disk;
};

class FuzzMediaFile : public TFuzzComponent<Storage::IMediaFile> {
public:
    bool create(const Storage::MediaFileInfo& info) override
    {
        return std::strlen(info.events) <= 8 && info.type[0] != 0;
    }
    bool read(Memory::CPacket& data) override
    {
        data = Memory::CPacket(3);
        if (data.size() == 3)
            std::memset(data.getBuffer(), 0, 3);
        return true;
    }
    bool getCurrentTime(Infra::SystemTime& time) override
    {
        time = Infra::SystemTime{12345, 1, 1, 0, 0, 0, 0, 0};
        return true;
    }
};

class FuzzMediaFiles : public Storage::IMediaFile::IFactory {
public:
    FuzzMediaFiles() { registerFactory(Storage::IMediaFile::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return &m_file; }
    Component::IUnknown* create(const std::string&, const std::string&) override { return &m_file; }

private:
    FuzzMediaFile m_file;
};

class FuzzFtpTest : public TFuzzComponent<Storage::IFtpTest> {
public:
    bool checkAuthority(const char* name, Storage::FtpAuthority& authority) override
    {
        authority.authority = static_cast<uint8_t>(name[0]);
        authority.flags = static_cast<uint8_t>(name[0]);
        return true;
    }
    bool getCaps(Storage::FtpTestCaps& caps) override
    {
        caps.support = 1;
        return true;
    }
};

class FuzzNetApp : public TFuzzComponent<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value& info) override
    {
        info["IPAddress"] = "10.0.0.1";
        return true;
    }
    bool getiSCSITargets(const Json::Value& params, Json::Value& targets) override
    {
        targets = params;
        return true;
    }
    bool getPingStatus(const Json::Value& info, Json::Value& status) override
    {
        status = info;
        return true;
    }
};

// Reports the devices of a refresh as found.
class FuzzDiscovery : public TFuzzComponent<NetApp::IDeviceDiscovery> {
public:
    bool attach(const Proc& proc) override
    {
        m_proc = proc;
        return true;
    }
    bool detach(const Proc&) override
    {
        m_proc = Proc();
        return true;
    }
    bool refresh(const Json::Value& devices, int) override
    {
        if (!m_proc.empty())
            m_proc(devices);
        return true;
    }

private:
    Proc m_proc;
};

class FuzzCertManager : public TFuzzComponent<NetApp::ICertManager> {
public:
    bool getSvrCertInfo(NetApp::SvrCertInfo* info) override
    {
        std::memset(info, 'x', sizeof(*info));
        return true;
    }
    bool importSvrCert(const char*, const char*) override { return true; }
};

class FuzzDdns : public TFuzzComponent<NetApp::IDDNSClient> {
public:
    bool test(const Json::Value&, const TestProc&) override { return false; }
    bool testHostName(const Json::Value& params, const HostNameProc& proc) override
    {
        proc(true, params.toStyledString());
        return true;
    }
    bool getDomainNames(const Json::Value& info, const DomainNamesProc& proc) override
    {
        proc(true, info);
        return true;
    }
};

class FuzzWireless : public TFuzzComponent<NetApp::IWireless> {
public:
    bool getSIMState(const char* name, Json::Value& params) override
    {
        params = name;
        return true;
    }
};

class FuzzModules : public TFuzzComponent<Vehicle::IMobileDeviceManager> {
public:
    bool getModuleList(Json::Value& list) override
    {
        list.append(Json::Value());
        list.append("x");
        list[2u]["Index"] = 3;
        return true;
    }
};

class FuzzModule : public TFuzzComponent<Vehicle::IMobileDevice> {
public:
    bool getModuleState(int& state) override
    {
        state = 1;
        return true;
    }
};

class FuzzP2P : public TFuzzComponent<NetApp::IP2P> {};
class FuzzUpnp : public TFuzzComponent<NetApp::IUPnPPortmap> {};

// Counts its channels (factory.getCollect) and makes one object per channel.
template <class I, class Object, const char* Class>
class TCountedFactory : public I::IFactory {
public:
    TCountedFactory() { this->registerFactory(I::iid()); }
    const char* clsid() override { return Class; }
    bool query(int& channels) override
    {
        channels = 2;
        return true;
    }
    Component::IUnknown* create(int) override { return &m_object; }

private:
    Object m_object;
};

constexpr char kLocal[] = "Local";

class FuzzVideoOut : public TFuzzComponent<Media::IDevVideoOut> {
public:
    bool getAdapter(int& adapter) override
    {
        adapter = m_value++ % 7 - 1;
        return true;
    }
    bool getBindType(int& type) override
    {
        type = m_value++ % 5 - 1;
        return true;
    }

private:
    int m_value = 0;
};

class FuzzAudioIn : public TFuzzComponent<Media::IDevAudioIn> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = 1;
        return true;
    }
};

class FuzzAudioEnc : public TFuzzComponent<Media::IDevAudioEnc> {
public:
    bool setTemporaryFormat(const Json::Value& format) override { return format.isObject(); }
    bool getStreamUri(std::string& uri) override
    {
        uri = "rtsp://x";
        return true;
    }
};

// Writes every byte of the records it is given.
class FuzzEncode : public TFuzzComponent<Media::IEncode> {
public:
    bool getConfigCaps(int channel, int, const Json::Value& configs, Json::Value& caps) override
    {
        caps = configs;
        return channel != 1;
    }
    bool getConfigCaps(const Json::Value& configs, Json::Value& caps) override
    {
        caps = configs;
        return true;
    }
    bool getCropCaps(int channel, CropCaps& caps) override
    {
        std::memset(caps.bytes, channel, sizeof caps.bytes);
        return channel % 2 == 0;
    }
    bool getNAACaps(int channel, NAACaps& caps) override
    {
        std::memset(caps.bytes, channel, sizeof caps.bytes);
        return true;
    }
    bool getEncodeType(int channel, int& type) override
    {
        type = channel;
        return true;
    }
};

class FuzzSpeak : public TFuzzComponent<Media::ISpeak> {
public:
    bool startPlay(const char* path, std::string& status) override
    {
        status = path;
        return true;
    }
    bool selectPlay(const Json::Value&, const char*) override { return true; }
};

class FuzzLens : public TFuzzComponent<Media::ILensManager> {
public:
    bool setLensParam(int, const LensParam& param) override
    {
        m_param = param;
        return true;
    }
    bool getLensParam(int channel, LensParam& param) override
    {
        if (channel % 2 != 0)
            return false;  // leaves the record alone
        param = m_param;
        return true;
    }

private:
    LensParam m_param{};
};

class FuzzVideoProcess : public TFuzzComponent<Media::IVideoProcessManager> {
public:
    bool getCaps(int, const char* name, Json::Value& caps) override
    {
        caps = name;
        return true;
    }
};

// Claims more records and channels than it was given room for, and fills
// every byte it was handed.
class FuzzOSD : public TFuzzComponent<Function::IOSDManager> {
public:
    bool addPicture(const OSDPicture* pictures, uint32_t* ids, uint32_t* codes, int n) override
    {
        for (int i = 0; i < n; ++i) {
            ids[i] = static_cast<uint32_t>(std::strlen(pictures[i].fullFileName));
            codes[i] = static_cast<uint32_t>(pictures[i].rect[3]);
        }
        return true;
    }
    bool modifyPicture(const uint32_t* ids, const OSDPicture*, uint32_t* codes, int n) override
    {
        for (int i = 0; i < n; ++i)
            codes[i] = ids[i];
        return true;
    }
    bool deletePicture(const uint32_t* ids, uint32_t* codes, int n) override
    {
        for (int i = 0; i < n; ++i)
            codes[i] = ids[i];
        return true;
    }
    bool getPicture(uint32_t* ids, OSDPictureInfo* infos, int& count) override
    {
        for (int i = 0; i < count; ++i) {
            ids[i] = static_cast<uint32_t>(i);
            std::memset(&infos[i], 0x7F, sizeof infos[i]);
            infos[i].channelCount = i % 2 == 0 ? 0x7F7F7F7F : -5;
        }
        count = count * 2 + 1;
        return true;
    }
    bool bindPicture(const uint32_t* ids, const uint32_t* channels, uint32_t* codes, int n) override
    {
        for (int i = 0; i < n; ++i)
            codes[i] = ids[i] + channels[i];
        return true;
    }
    bool unbindPicture(const uint32_t* ids, const uint32_t* channels, uint32_t* codes, int n) override
    {
        return bindPicture(ids, channels, codes, n);
    }
};

// Reports one event to its procedure as it takes it, and again when asked
// for its capabilities (detectors) or started (statistics).
template <class I>
class TFuzzEvents : public TFuzzComponent<I> {
public:
    typedef typename I::EventProc Proc;

protected:
    bool take(Proc proc)
    {
        m_proc = proc;
        return report();
    }
    bool give(Proc)
    {
        m_proc = Proc();
        return true;
    }
    bool report()
    {
        Json::Value event;
        event["n"] = ++m_events;
        if (!m_proc.empty())
            m_proc(event);
        return true;
    }

private:
    Proc m_proc;
    int m_events = 0;
};

class FuzzVideoDetect : public TFuzzEvents<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps["MotionColumns"] = 22;
        return report();
    }
    bool attachMotionData(EventProc proc) override { return take(proc); }
    bool detachMotionData(EventProc proc) override { return give(proc); }
};

class FuzzAudioDetect : public TFuzzEvents<Media::IDevAudioDetect> {
public:
    bool getCaps(Json::Value&) override { return report(); }
    bool attachDetectData(EventProc proc) override { return take(proc); }
    bool detachDetectData(EventProc proc) override { return give(proc); }
};

class FuzzVideoStat : public TFuzzEvents<Intelli::IVideoStatServer> {
public:
    bool start() override { return report(); }
    bool attach(EventProc proc) override { return take(proc); }
    bool detach(EventProc proc) override { return give(proc); }
    bool startFind(const Json::Value& condition, int& token, int& totalCount) override
    {
        token = static_cast<int>(condition.size());
        totalCount = -1;
        return true;
    }
    bool doFind(int, unsigned int beginNumber, unsigned int count, int& found, Json::Value& info) override
    {
        found = static_cast<int>(count - beginNumber);
        info = Json::Value(Json::arrayValue);
        return true;
    }
};

class FuzzVideoAnalyse : public TFuzzComponent<Intelli::IDevVideoAnalyse> {
public:
    bool setModuleState(int index, int) override { return index >= 0; }
    bool testCalibrateWithScreenPoints(int direction, int startX, int startY, int endX, int endY,
                                       float& length) override
    {
        length = static_cast<float>(direction) + static_cast<float>(startX) - static_cast<float>(endX) +
                 static_cast<float>(startY) * static_cast<float>(endY);
        return true;
    }
    bool tuneInternalOptions(const Json::Value& options) override { return options.size() > 1; }
    bool setAnalyseObject(const Json::Value&) override { return true; }
    bool getTemplateRule(const char* rule, Json::Value& params) override
    {
        params["rule"] = rule;
        return true;
    }
};

// The analysers of "Local" and of a session's class ("").
class FuzzVideoAnalyseFactory : public Intelli::IDevVideoAnalyse::IFactory {
public:
    explicit FuzzVideoAnalyseFactory(const char* clsid) : m_clsid(clsid) { registerFactory(Intelli::IDevVideoAnalyse::iid()); }
    const char* clsid() override { return m_clsid; }
    bool query(int& channels) override
    {
        channels = 2;
        return true;
    }
    Component::IUnknown* create(int) override { return &m_object; }

private:
    const char* m_clsid;
    FuzzVideoAnalyse m_object;
};

// Counts from 1 down, negative counts and 0 among them.
class FuzzIntelli : public TFuzzComponent<Intelli::IIntelli> {
public:
    int getVideoAnalyseDeviceChannels() override { return 1 - (m_calls++ % 3); }

private:
    int m_calls = 0;
};

class FuzzHeatMap : public TFuzzComponent<Intelli::IHeatMap> {
public:
    bool getPicByTime(const Json::Value& info, unsigned int& width, unsigned int& height, Json::Value& dataInfo,
                      Memory::CPacket& picture) override
    {
        picture = Memory::CPacket(info.toStyledString().size());
        width = static_cast<unsigned int>(picture.size());
        height = 1;
        dataInfo = info;
        return info.size() > 1;
    }
};

class FuzzVideoInAnalyse : public TFuzzComponent<VideoInAnalyse::IVideoInAnalyse> {
public:
    bool getCaps(int channel, Json::Value& caps) override
    {
        caps["channel"] = channel;
        return channel >= 0;
    }
    bool getFreeAnalyserCount(int& count) override
    {
        count = -3;
        return false;
    }
    bool getChannels(std::vector<int>& remote, std::vector<int>& local) override
    {
        remote = {1, -2};
        local.clear();
        return true;
    }
    bool getTemplateModule(int channel, const char* className, Json::Value& params) override
    {
        params[className] = channel;
        return true;
    }
};

// The alarm, vehicle and contact components answer true and give back what
// they were given; the position record is filled with the ends of each
// field's range.
class FuzzAlarm : public TFuzzComponent<Comm::IAlarm> {
public:
    bool getInSlots(int& count) override
    {
        count = -1;
        return true;
    }
    bool getChannelsState(const Json::Value& condition, Json::Value& states) override
    {
        states = condition;
        return true;
    }
    bool setArmMode(const char*, const char* mode, const char*, Json::Value& detail) override
    {
        detail = mode;
        return true;
    }
    bool getBypassMode(const Json::Value& channels, Json::Value& modes) override
    {
        modes = channels;
        return true;
    }
    bool getExAlarmChannels(int inCount, int outCount, Json::Value& in, Json::Value& out) override
    {
        in = inCount;
        out = outCount;
        return true;
    }
    bool getExAlarmBoxCaps(int channel, Comm::ExAlarmBoxCaps& caps) override
    {
        std::memset(&caps, 0xFF, sizeof(caps));
        return channel >= 0;
    }
};

class FuzzGps : public TFuzzComponent<Vehicle::IGpsControl> {
public:
    bool getOrientData(const Json::Value& condition, Json::Value& info, Memory::CPacket& data) override
    {
        info = condition;
        data = Memory::CPacket(16);
        return true;
    }
    bool getCaps(const char* name, Json::Value& caps) override
    {
        caps = name;
        return true;
    }
    bool setGpsStatus(bool enable, const Json::Value& status) override { return enable && status.isObject(); }
};

class FuzzKeyConfig : public TFuzzComponent<Vehicle::IVehicleKeyConfig> {
public:
    bool query(std::string& text) override
    {
        text = "keys";
        return true;
    }
};

class FuzzGyro : public TFuzzComponent<Vehicle::IGyro> {
public:
    bool getData(Json::Value& detail) override
    {
        detail = 1;
        return true;
    }
};

class FuzzPosition : public TFuzzComponent<Vehicle::IPositionManager> {
public:
    bool getStatus(int channel, Vehicle::PositionStatus& status) override
    {
        std::memset(&status, channel % 2 == 0 ? 0xFF : 0x00, sizeof(status));
        status.longitude = channel % 2 == 0 ? 2147483647 : -2147483647 - 1;
        status.latitude = status.longitude;
        return true;
    }
    bool setStatus(int, bool, const Vehicle::PositionStatus&) override { return true; }
};

class FuzzPasswdFind : public TFuzzComponent<SecurityApp::IPasswdFind> {
public:
    bool getContact(std::string& contact, int& mode) override
    {
        contact = "c";
        mode = -1;
        return true;
    }
};

struct Target {
    const char* name;
    const char* factory;  // the method that makes an object
    RPCFramework::CRPCServiceBase* (*create)();
    // Called after the factory, or null: a method, or a whole request.
    const char* setup;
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
        {"eventManager", "eventManager.factory.instance", &make<Manager::ManagerSvr::CEventManagerService>,
         R"({"method":"eventManager.attach","params":{"codes":["*"]}})", {}},
        {"log", "log.factory.instance", &make<Manager::ManagerSvr::CLogService>, nullptr, {}},
        {"printLog", "printLog.factory.instance", &make<Manager::ManagerSvr::CPrintLogService>, nullptr, {}},
        {"console", "console.factory.instance", &make<Manager::ManagerSvr::CConsoleService>, "console.attach", {}},
        {"IntervideoManager", "IntervideoManager.listMethod", &make<Manager::ManagerSvr::CInterVideoService>,
         nullptr, {}},
        {"recordManager", "recordManager.factory.instance", &make<Record::RecordSvr::CRecordManagerService>,
         R"({"method":"recordManager.attachFileProc","params":{"filter":{"Channels":[-1]},"proc":1}})", {}},
        {"devVideoEncode", "devVideoEncode.factory.instance", &make<Media::MediaSvr::CDevVideoEncodeService>,
         R"({"method":"devVideoEncode.start","session":5,"params":{"connFlag":true,"mediaInfoType":"binary"}})",
         {}},
        {"MonitorTransSender", "MonitorTransSender.listMethod",
         &make<Func::FuncSvr::CMonitorTransSenderService>, nullptr, {}},
        {"PlayTransSender", "PlayTransSender.listMethod", &make<Func::FuncSvr::CPlayTransSenderService>,
         R"({"method":"PlayTransSender.attachEndMark","id":4,"params":{"proc":1}})", {}},
        {"ptz", "ptz.factory.instance", &make<Comm::CommSvr::CPtzService>, "ptz.attachStatusProc", {}},
        {"storage", "storage.factory.instance", &make<Storage::StorageSvr::CStorageService>,
         R"({"method":"storage.attachRecordInfo","id":4,"params":{"proc":1}})", {}},
        {"workDirectory", "workDirectory.factory.instance", &make<Storage::StorageSvr::CWorkDirectoryService>,
         nullptr, {}},
        {"mediaFile", "mediaFile.factory.create", &make<Storage::StorageSvr::CMediaFileService>, nullptr, {}},
        {"devStorage", "devStorage.factory.instance", &make<Storage::StorageSvr::CDevStorageService>, nullptr, {}},
        {"FtpTest", "FtpTest.listMethod", &make<Storage::StorageSvr::CFtpTestService>, nullptr, {}},
        {"deviceDiscovery", "deviceDiscovery.factory.instance", &make<NetApp::NetAppSvr::CDevDiscoveryService>,
         R"({"method":"deviceDiscovery.attach","id":3,"params":{"proc":1}})", {}},
        {"netApp", "netApp.factory.instance", &make<NetApp::NetAppSvr::CNetAppService>, nullptr, {}},
        {"CertManager", "CertManager.listMethod", &make<NetApp::NetAppSvr::CCertManagerService>, nullptr, {}},
        {"ddnsClient", "ddnsClient.factory.instance", &make<NetApp::NetAppSvr::CDDNSClientService>, nullptr, {}},
        {"mobile", "mobile.factory.instance", &make<NetApp::NetAppSvr::CMobileService>, nullptr, {}},
        {"Nat", "Nat.factory.instance", &make<NetApp::NetAppSvr::CNATService>, nullptr, {}},
        {"UPnPPortmap", "UPnPPortmap.listMethod", &make<NetApp::NetAppSvr::CUpnpPortMapService>, nullptr, {}},
        {"encode", "encode.factory.instance", &make<Media::MediaSvr::CEncodeManagerService>, nullptr, {}},
        {"devVideoOutput", "devVideoOutput.factory.instance", &make<Media::MediaSvr::CDevVideoOutputService>,
         nullptr, {}},
        {"devAudioEncode", "devAudioEncode.factory.instance", &make<Media::MediaSvr::CDevAudioEncodeService>,
         nullptr, {}},
        {"devAudioInput", "devAudioInput.factory.instance", &make<Media::MediaSvr::CDevAudioInputService>, nullptr,
         {}},
        {"devAudioOutput", "devAudioOutput.listMethod", &make<Media::MediaSvr::CDevAudioOutService>, nullptr, {}},
        {"speak", "speak.factory.instance", &make<Media::MediaSvr::CSpeakService>, nullptr, {}},
        {"LensManager", "LensManager.listMethod", &make<Media::MediaSvr::CLensManagerService>,
         R"({"method":"LensManager.setLensParam","params":{"channel":0,"lensParam":)"
         R"({"LensID":1,"LensIDSource":2,"LensExtID":3}}})",
         {}},
        {"VideoProcessManager", "VideoProcessManager.listMethod",
         &make<Media::MediaSvr::CVideoProcessManagerService>, nullptr, {}},
        {"OSDManager", "OSDManager.listMethod", &make<Func::FuncSvr::COSDManagerService>, nullptr, {}},
        {"devVideoDetect", "devVideoDetect.factory.instance", &make<Media::MediaSvr::CDevVideoDetectService>,
         R"({"method":"devVideoDetect.attachMotionData","id":3,"params":{"proc":2}})", {}},
        {"devAudioDetect", "devAudioDetect.factory.instance", &make<Media::MediaSvr::CDevAudioDetectService>,
         R"({"method":"devAudioDetect.attachDetectData","params":{"proc":0}})", {}},
        {"videoStatServer", "videoStatServer.factory.instance",
         &make<Intelli::IntelliSvr::CVideoStatServerService>,
         R"({"method":"videoStatServer.attach","id":5,"params":{"proc":9}})", {}},
        {"devVideoAnalyse", "devVideoAnalyse.factory.instance",
         &make<Intelli::IntelliSvr::CDevVideoAnalyseService>, nullptr, {}},
        {"intelli", "intelli.factory.instance", &make<Intelli::IntelliSvr::CIntelliService>, nullptr, {}},
        {"HeatMap", "HeatMap.factory.instance", &make<Intelli::IntelliSvr::CHeatMapService>, nullptr, {}},
        {"VideoInAnalyse", "VideoInAnalyse.listMethod",
         &make<VideoInAnalyse::VideoInAnalyseSvr::CVideoInAnalyseService>, nullptr, {}},
        {"alarm", "alarm.factory.instance", &make<Comm::CommSvr::CAlarmService>, nullptr, {}},
        {"GpsControl", "GpsControl.listMethod", &make<Vehicle::VehicleSvr::CGPSControlService>, nullptr, {}},
        {"Gyro", "Gyro.listMethod", &make<Vehicle::VehicleSvr::CGyroService>, nullptr, {}},
        {"VehicleKeyConfig", "VehicleKeyConfig.listMethod", &make<Vehicle::VehicleSvr::CVehicleKeyConfigService>,
         nullptr, {}},
        {"PositionManager", "PositionManager.factory.instance",
         &make<Vehicle::VehicleSvr::CPositionManagerService>, nullptr, {}},
        {"PasswdFind", "PasswdFind.listMethod", &make<SecurityApp::SecurityAppSvr::CPasswdFindService>, nullptr,
         {}},
        {"configManager", "configManager.factory.instance", &make<Manager::ManagerSvr::CConfigManagerService>,
         nullptr, {}},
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
    new TFuzzFactory<Manager::IEventManager, FuzzEventManager>;
    new TFuzzFactory<Manager::ILog, FuzzLog>;
    new TFuzzFactory<Record::IRecordManager, FuzzRecordManager>;
    new TFuzzFactory<Comm::IPtz, FuzzPtz, int>;
    new TSessionlessFactory<Manager::IPrintLog, FuzzPrintLog, const char*>;
    new TSessionlessFactory<Manager::IConsole, FuzzConsole>;
    new TSessionlessFactory<Manager::IIntervideoManager, FuzzIntervideo>;
    new TSessionlessFactory<Stream::IVideoStreamPort, FuzzStreamPort, int, int, int>;
    new TSessionlessFactory<Function::IMonitorTransSender, FuzzMonitorSender>;
    new TSessionlessFactory<Function::IPlayTransSender, FuzzPlaySender>;
    new TSessionlessFactory<Comm::IAlarm, FuzzAlarm>;
    new TSessionlessFactory<Vehicle::IGpsControl, FuzzGps>;
    new TSessionlessFactory<Vehicle::IGyro, FuzzGyro>;
    new TSessionlessFactory<Vehicle::IVehicleKeyConfig, FuzzKeyConfig>;
    new TSessionlessFactory<Vehicle::IPositionManager, FuzzPosition>;
    new TSessionlessFactory<SecurityApp::IPasswdFind, FuzzPasswdFind>;
    new TFuzzFactory<Media::IDevVideoDetect, FuzzVideoDetect, int>;
    new TSessionlessFactory<Media::IDevAudioDetect, FuzzAudioDetect, int>;
    new TFuzzFactory<Intelli::IVideoStatServer, FuzzVideoStat, int>;
    new FuzzVideoAnalyseFactory("Local");
    new FuzzVideoAnalyseFactory("");
    new TSessionlessFactory<Intelli::IIntelli, FuzzIntelli>;
    new TSessionlessFactory<Intelli::IHeatMap, FuzzHeatMap, int>;
    new TSessionlessFactory<VideoInAnalyse::IVideoInAnalyse, FuzzVideoInAnalyse>;
    new TFuzzFactory<NetApp::INetApp, FuzzNetApp>;
    new TSessionlessFactory<NetApp::IDeviceDiscovery, FuzzDiscovery>;
    new TFuzzFactory<NetApp::ICertManager, FuzzCertManager>;
    new TSessionlessFactory<NetApp::IDDNSClient, FuzzDdns>;
    new TSessionlessFactory<NetApp::IWireless, FuzzWireless>;
    new TSessionlessFactory<Vehicle::IMobileDeviceManager, FuzzModules>;
    new TSessionlessFactory<Vehicle::IMobileDevice, FuzzModule, int>;
    new TFuzzFactory<NetApp::IP2P, FuzzP2P>;
    new TFuzzFactory<NetApp::IUPnPPortmap, FuzzUpnp>;
    new TFuzzFactory<Storage::IStorage, FuzzStorage>;
    new TSessionlessFactory<Storage::IStorage, FuzzStorage>;
    new TSessionlessFactory<StorageFunc::IStorage, FuzzStorageFunc>;
    new TFuzzFactory<StorageFunc::IStorageFunc, FuzzTank>;
    new TFuzzFactory<Storage::IWorkDirectory, FuzzWorkDirectory, const std::string&>;
    new FuzzDisks;
    new FuzzMediaFiles;
    new TFuzzFactory<Storage::IFtpTest, FuzzFtpTest>;
    new TFuzzFactory<Media::IEncode, FuzzEncode>;
    new TCountedFactory<Media::IDevVideoOut, FuzzVideoOut, kLocal>;
    new TCountedFactory<Media::IDevAudioIn, FuzzAudioIn, kLocal>;
    new TFuzzFactory<Media::IDevAudioEnc, FuzzAudioEnc, int, int>;
    new TSessionlessFactory<Media::ISpeak, FuzzSpeak>;
    new TSessionlessFactory<Media::ILensManager, FuzzLens>;
    new TSessionlessFactory<Media::IVideoProcessManager, FuzzVideoProcess>;
    new TSessionlessFactory<Function::IOSDManager, FuzzOSD>;
    Infra::setPrintLevel(0);
    for (Target& t : targets()) {
        RPCFramework::CRPCServiceBase* service = t.create();
        service->Init(Json::Value());
        Json::Value request;
        request["method"] = std::string(t.name) + ".listMethod";
        const Json::Value listed = call(*service, request);
        for (const Json::Value& name : listed["params"]["method"])
            t.methods.push_back(name.asString());
        // Registered beside the table, not listed.
        if (std::string(t.name) == "devVideoEncode")
            t.methods.push_back("devVideoEncode.auth");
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
    // Apart from the service, whatever their number.
    const size_t flags = data[0] / targets().size();
    const bool makeObject = (flags & 1) != 0;
    const bool nameThis = (flags & 2) != 0;
    const bool withBinary = (flags & 4) != 0;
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
        factory["params"]["group"] = 0;
        factory["params"]["stream"] = "Main";
        factory["params"]["name"] = "fuzz";
        const Json::Value made = call(*service, factory)["result"];
        if (t.setup != nullptr) {
            Json::Value setup;
            if (t.setup[0] != '{' || !Utils::jsonParse(t.setup, setup))
                setup["method"] = t.setup;
            setup["object"] = made;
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
