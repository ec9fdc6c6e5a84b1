#include "nettransmit/Transmit.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/streamchannel/Assistance.h"
#include "netframework/SslStream.h"

namespace Zolva {
namespace NetTransmit {

using Infra::printLevelError;
using Infra::printLevelInfo;

#define NT_PRINT(level, format, ...) \
    ZOLVA_PRINT((level), "NetTransmit", "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

namespace {

std::atomic<bool> g_initFlag{false};
std::atomic<int> g_maxBufLen{0};
std::atomic<bool> g_probe{false};

struct FrameStat {
    Infra::CMutex mutex;
    bool enabled = false;
    int count = 0;
    char mode = 0;
};

FrameStat& frameStat()
{
    static FrameStat* s = new FrameStat;
    return *s;
}

}  // namespace

int InitTransmit(int threadNum, int maxBufLen, int slot, int priority, int policy, int)
{
    if (slot <= 0 || maxBufLen <= 0) {
        NT_PRINT(printLevelInfo, "InitTransmit error! threadNum[%d] slot[%d],mxaBufLen[%u]\n", threadNum, slot,
                 static_cast<unsigned>(maxBufLen));
        return -1;
    }
    // Sends use MSG_NOSIGNAL, but TLS writes go through plain write(): a
    // peer that closes must never end the process.
    NetFramework::NetIgnoreSigpipe();
    g_maxBufLen = maxBufLen;
    NetAutoAdaptor::CAssistanceImp* pool = NetAutoAdaptor::CAssistanceImp::instance();
    pool->setThreadOption(priority, policy);
    pool->setSlot(slot);
    pool->init(threadNum);
    NetAutoAdaptor::CNAAManagerImp::instance()->setBufferSize(static_cast<uint32_t>(maxBufLen));
    g_initFlag = true;
    return 0;
}

bool isTransmitInitialised() { return g_initFlag.load(); }

int getTransmitMaxBufLen() { return g_maxBufLen.load(); }

int frameStatSwitch(int argc, char** argv)
{
    if (argc < 1 || argc > 2 || argv == nullptr || argv[0] == nullptr) {
        NT_PRINT(printLevelError, "input frameState command parameter error.\n");
        return -1;
    }
    FrameStat& s = frameStat();
    Infra::CGuard guard(s.mutex);
    const char* option = argv[0];
    if (std::strcmp(option, "-start") == 0) {
        s.enabled = true;
        NT_PRINT(printLevelInfo, "fstat opened!\n");
    } else if (std::strcmp(option, "-stop") == 0) {
        s.enabled = false;
        s.count = 0;
        s.mode = 0;
        NT_PRINT(printLevelInfo, "fstat closed!\n");
    } else if (std::strcmp(option, "-c") == 0) {
        if (argc == 2 && argv[1] != nullptr)
            s.count = static_cast<int>(std::strtol(argv[1], nullptr, 10));
        else
            s.count = s.mode == 'A' ? 250 : 0;
    } else if (std::strcmp(option, "-a") == 0) {
        s.mode = 'A';
        if (s.count == 0)
            s.count = 250;
    } else if (std::strcmp(option, "-v") == 0) {
        s.mode = 'V';
    } else {
        NT_PRINT(printLevelError, "input parameter error!\n");
        return -1;
    }
    return 0;
}

bool frameStatEnabled()
{
    FrameStat& s = frameStat();
    Infra::CGuard guard(s.mutex);
    return s.enabled;
}

int frameStatCount()
{
    FrameStat& s = frameStat();
    Infra::CGuard guard(s.mutex);
    return s.count;
}

char frameStatMode()
{
    FrameStat& s = frameStat();
    Infra::CGuard guard(s.mutex);
    return s.mode;
}

void frameStatHook(const void*) {}

bool probeStreamRunning() { return g_probe.load(); }

bool claimProbeStream()
{
    bool expected = false;
    return g_probe.compare_exchange_strong(expected, true);
}

void releaseProbeStream() { g_probe = false; }

}  // namespace NetTransmit
}  // namespace Zolva
