#include "dvrip/src/DvripConsole.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IEventManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/IUserManager.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/IStreamApp.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/Parse.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"
#include "app/local/IConsole.h"

// Console output: one line per call, through the log.
#define CONSOLE_OUT(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelInfo, format __VA_OPT__(, ) __VA_ARGS__)

namespace Zolva {
namespace DVRIP {
namespace {

struct Hooks {
    Infra::CMutex lock;
    CDvripConsole::NetRecordGet get = nullptr;
    CDvripConsole::NetRecordSet set = nullptr;
    CDvripConsole::FrameStatProc frameStat = nullptr;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

const char* const kHelp[] = {
    "-a <ip>[submsk][gateway]: set ip",
    "-b : run net module",
    "-c : stop net module",
    "-d : dump net config",
    "-e : change port",
    "-l : last command and data",
    "-h : show help informations",
    "-u : print the counts of user",
    "-s General : set General config to Default",
    "-g event index startFlag : post event for testing",
    "-activeUsers : print all activeUser",
    "-kickout id : kickout specified active user",
    "-config General : print the config of General, the second argv is volatile",
    "-pd General : print the ProductDefinition of General, the second argv is volatile",
};

const char* const kFrameStatHelp[] = {
    "fstat : [StreamApp]start/stop print the time of frame Transmit",
    "fstat  -r [logDirectory] : [StreamApp]save log to [logDirectory]",
    "fstat  -d : [NetTransmit]start/stop print the time of frame Transmit",
    "fstat  -d [logDirectory]: [NetTransmit]save log to [logDirectory]",
    "fstat  -d -c [num]:set num frame debug Info",
    "fstat  -d -a:start/stop print audio frame debug info",
    "fstat  -d -v:start/stop print video frame debug info",
};

// Byte offsets of the network record.
const size_t kRecHostName = 8;
const size_t kRecIp = 24;
const size_t kRecMask = 28;
const size_t kRecGateway = 32;
const size_t kRecTcpPort = 66;
const size_t kRecMaxConn = 68;
const size_t kRecMonMode = 82;

template <class I>
Component::TComPtr<I> local()
{
    return Component::getLocalInstance<I>();
}

void printHelp()
{
    CONSOLE_OUT("dvrip command:\n");
    for (const char* line : kHelp) {
        CONSOLE_OUT("dvrip  %s\n", line);
    }
}

bool contains(const char* word, const char* part)
{
    return word != nullptr && std::strstr(word, part) != nullptr;
}

char letterOf(const char* word)
{
    return word != nullptr && word[0] != '\0' ? word[1] : '\0';
}

bool readRecord(uint8_t record[CDvripConsole::netRecordSize])
{
    CDvripConsole::NetRecordGet get;
    {
        Hooks& h = hooks();
        Infra::CGuard guard(h.lock);
        get = h.get;
    }
    std::memset(record, 0, CDvripConsole::netRecordSize);
    if (get == nullptr || !get(record)) {
        CONSOLE_OUT("CNetWorkService::onConsole>>>get net config failed!\n");
        return false;
    }
    return true;
}

void writeRecord(const uint8_t record[CDvripConsole::netRecordSize])
{
    CDvripConsole::NetRecordSet set;
    {
        Hooks& h = hooks();
        Infra::CGuard guard(h.lock);
        set = h.set;
    }
    if (set == nullptr) {
        CONSOLE_OUT("CNetWorkService::onConsole>>>set net config failed!\n");
        return;
    }
    const int code = set(record);
    if (code == 1 || code == 2) {
        CONSOLE_OUT("Need Reboot\n");
        Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
        if (box) {
            box->reboot();
        }
    } else if (code == 4 || code == 8 || code == 32 || code == 64) {
        CONSOLE_OUT("set failed,error = 0x%8x\n", static_cast<unsigned>(code));
    }
}

void dumpRecord()
{
    uint8_t record[CDvripConsole::netRecordSize];
    if (!readRecord(record)) {
        return;
    }
    char host[kRecIp - kRecHostName + 1] = {};
    std::memcpy(host, record + kRecHostName, kRecIp - kRecHostName);
    char ip[16];
    char mask[16];
    char gateway[16];
    ipToString(readLE32(record + kRecIp), ip);
    ipToString(readLE32(record + kRecMask), mask);
    ipToString(readLE32(record + kRecGateway), gateway);
    CONSOLE_OUT("net config:::\n");
    CONSOLE_OUT("HostName : %s\n", host);
    CONSOLE_OUT("IP : %s\n", ip);
    CONSOLE_OUT("SubMask : %s\n", mask);
    CONSOLE_OUT("GateWay : %s\n", gateway);
    CONSOLE_OUT("TcpPort : %d\n", readLE16(record + kRecTcpPort));
    CONSOLE_OUT("MaxConn : %d\n", readLE16(record + kRecMaxConn));
    CONSOLE_OUT("MonMode : %d\n", record[kRecMonMode]);
}

bool isSecretName(const std::string& name)
{
    std::string lower;
    for (char c : name) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const bool endsInKey = lower.size() >= 3 && lower.compare(lower.size() - 3, 3, "key") == 0;
    return endsInKey || lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
           lower.find("secret") != std::string::npos;
}

// A copy of a table for printing: passwords and keys never reach the log.
Json::Value masked(const Json::Value& value)
{
    Json::Value out = value;
    if (out.isObject()) {
        for (const std::string& name : out.getMemberNames()) {
            out[name] = isSecretName(name) ? Json::Value("******") : masked(out[name]);
        }
    } else if (out.isArray()) {
        for (Json::ArrayIndex i = 0; i < out.size(); ++i) {
            out[i] = masked(out[i]);
        }
    }
    return out;
}

void tooFew()
{
    CONSOLE_OUT("%s::%s:%d parameter is too less than needed!\n", __FILE__, __func__, __LINE__);
}

// The two-word forms; false when none applies.
bool twoWordForm(Manager::IConfigManager* config, char** argv)
{
    const char* word = argv[0];
    const char* name = argv[1];
    if (contains(word, "config")) {
        Json::Value table;
        if (!config->getConfig(name, table) || table.isNull()) {
            CONSOLE_OUT("CNetWorkService::onConsole>>>error config argv !\n");
        } else {
            CONSOLE_OUT("%s\n", Utils::jsonWriteStyled(masked(table)).c_str());
        }
        return true;
    }
    if (contains(word, "pd")) {
        Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
        Json::Value value;
        if (!box || !box->getProductDefinition(name, value) || value.isNull()) {
            CONSOLE_OUT("CNetWorkService::onConsole>>>error ProductDefinition argv !\n");
        } else {
            CONSOLE_OUT("%s\n", Utils::jsonWriteStyled(value).c_str());
        }
        return true;
    }
    if (contains(word, "kickout")) {
        Component::TComPtr<Manager::IUserManager> users = local<Manager::IUserManager>();
        if (users) {
            users->kickOut(std::atoi(name));
        }
        return true;
    }
    if (letterOf(word) == 's') {
        Json::Value table;
        config->getDefault(name, table);
        int options = 0;
        config->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
        return true;
    }
    return false;
}

// The one-word forms; false when none applies.
bool oneWordForm(char** argv)
{
    const char* word = argv[0];
    if (contains(word, "activeUsers")) {
        Component::TComPtr<Manager::IUserManager> users = local<Manager::IUserManager>();
        Json::Value active;
        if (users) {
            users->getActiveUserInfoAll(active);
        }
        CONSOLE_OUT("All Active Users:%s\n", Utils::jsonWriteCompact(masked(active)).c_str());
        return true;
    }
    if (contains(word, "config")) {
        CONSOLE_OUT("CNetWorkService::onConsole>>>config : the other argv is needed !\n");
        return true;
    }
    return false;
}

void letterForm(Manager::IConfigManager* config, int argc, char** argv)
{
    switch (argc > 0 ? letterOf(argv[0]) : 'h') {
    case 'a': {
        if (argc < 2) {
            tooFew();
            return;
        }
        uint8_t record[CDvripConsole::netRecordSize];
        if (!readRecord(record)) {
            return;
        }
        writeLE32(record + kRecIp, stringToIp(argv[1]));
        if (argc > 2) {
            writeLE32(record + kRecMask, stringToIp(argv[2]));
        }
        if (argc > 3) {
            writeLE32(record + kRecGateway, stringToIp(argv[3]));
        }
        writeRecord(record);
        return;
    }
    case 'b':
        CNetWorkService::instance()->start();
        return;
    case 'c':
        CNetWorkService::instance()->stop();
        return;
    case 'd':
        dumpRecord();
        return;
    case 'e':
    case 'f': {
        if (argc < 2) {
            tooFew();
            return;
        }
        uint8_t record[CDvripConsole::netRecordSize];
        if (!readRecord(record)) {
            return;
        }
        const long value = std::strtol(argv[1], nullptr, 10);
        writeLE16(record + (letterOf(argv[0]) == 'e' ? kRecTcpPort : kRecMaxConn), static_cast<uint16_t>(value));
        writeRecord(record);
        return;
    }
    case 'g': {
        if (argc < 4) {
            tooFew();
            return;
        }
        Component::TComPtr<Manager::IEventManager> events = local<Manager::IEventManager>();
        if (events) {
            events->notify(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), nullptr, nullptr);
        }
        return;
    }
    case 'l':
        CONSOLE_OUT("%s", CommandHistory::dump().c_str());
        return;
    case 'u': {
        Json::Value table;
        config->getConfig("DVRIP", table);
        CONSOLE_OUT("Max Connections : %d, online Connections : %d\n ", Utils::jsonGetInt(table, "MaxConnections"),
                    CNetWorkService::instance()->UserConnCount());
        return;
    }
    default:
        printHelp();
        return;
    }
}

} // namespace

void CDvripConsole::setNetRecordAccess(NetRecordGet get, NetRecordSet set)
{
    Hooks& h = hooks();
    Infra::CGuard guard(h.lock);
    h.get = get;
    h.set = set;
}

void CDvripConsole::setTransmitFrameStat(FrameStatProc proc)
{
    Hooks& h = hooks();
    Infra::CGuard guard(h.lock);
    h.frameStat = proc;
}

int CDvripConsole::onConsole(int argc, char** argv)
{
    Component::TComPtr<Manager::IConfigManager> config = local<Manager::IConfigManager>();
    if (!config) {
        CONSOLE_OUT("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return -1;
    }
    if (argc <= 0 || argv == nullptr) {
        printHelp();
        return 0;
    }
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr) {
            return -1;
        }
    }
    if (argc == 2) {
        if (!twoWordForm(config.get(), argv)) {
            CONSOLE_OUT("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        }
        return 0;
    }
    if (argc == 1 && oneWordForm(argv)) {
        return 0;
    }
    letterForm(config.get(), argc, argv);
    return 0;
}

int CDvripConsole::OnFrameStat(int argc, char** argv)
{
    Component::TComPtr<StreamApp::IStreamApp> app = local<StreamApp::IStreamApp>();
    if (!app) {
        CONSOLE_OUT("CNetWorkService::OnFrameStat:getComponentInstance<IStreamApp>() failed, err_no:%d\n",
                    static_cast<int>(Infra::getLastError()));
        return -1;
    }
    static std::atomic<bool> first{true};
    if (first.exchange(false)) {
        Component::TComPtr<Manager::IMagicBox> box = local<Manager::IMagicBox>();
        Json::Value value;
        if (box) {
            box->getProductDefinition("MaxCostTimeInStages", value);
        }
        if (!value.isNull()) {
            Json::Value parm;
            parm["MaxCostTimeInStages"] = value;
            std::string text = Utils::jsonWriteCompact(parm);
            char option[] = "-m";
            char* words[] = {option, text.data()};
            if (!app->SetFrameStatParm(2, words)) {
                CONSOLE_OUT("CNetWorkService::setMaxCostTimeInStages: SetFrameStatParm error!\n");
            }
        }
    }
    if (argc <= 0 || argv == nullptr || (std::strcmp(argv[0], "-r") == 0 && argc >= 2)) {
        CONSOLE_OUT("CNetWorkService::OnFrameStat: [streamApp]\n");
        app->SetFrameStatParm(argc > 0 ? argc : 0, argv);
        return 0;
    }
    if (std::strcmp(argv[0], "-d") == 0) {
        CONSOLE_OUT("CNetWorkService::OnFrameStat: [NetTransmit]\n");
        FrameStatProc proc;
        {
            Hooks& h = hooks();
            Infra::CGuard guard(h.lock);
            proc = h.frameStat;
        }
        if (proc != nullptr) {
            proc(argc - 1, argv + 1);
        }
        return 0;
    }
    CONSOLE_OUT("fstat command:\n");
    for (const char* line : kFrameStatHelp) {
        CONSOLE_OUT("%s\n", line);
    }
    return 0;
}

bool CDvripConsole::registerCommands()
{
    Component::TComPtr<Manager::IConsole> console = local<Manager::IConsole>();
    if (!console) {
        return false;
    }
    bool ok = console->registerCommand(Manager::IConsole::CommandProc(&CDvripConsole::OnFrameStat), "fstat",
                                       "Dump frame stat.");
    ok = console->registerCommand(Manager::IConsole::CommandProc(&CDvripConsole::onConsole), "dvrip",
                                  "Zolva net application protocol server.") && ok;
    ok = console->registerCommand(Manager::IConsole::CommandProc(&CDvripConsole::onEncryptConsole), "encrypt",
                                  "Show devices support SSL.") && ok;
    return ok;
}

int CDvripConsole::onEncryptConsole(int, char**)
{
    CONSOLE_OUT("%s:%d Device support SSL[%s]\n", "Zolva::DVRIP::CNetWorkService::onEncryptConsole", __LINE__,
                CNetWorkService::instance()->supportSSL() ? "true" : "false");
    return 0;
}

} // namespace DVRIP
} // namespace Zolva
