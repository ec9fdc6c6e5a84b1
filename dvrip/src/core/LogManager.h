// CLogManager: writes the device-log entries of the DVRIP command handlers
// (record download, playback, backup, setting the time) on its own thread
// "LogManager", so a handler never waits for the log component.
//
// A handler fills a LogInfo and calls addTask; the manager refuses kinds the
// device does not log (per its "DVRIPLogType" product definition) and keeps
// at most 101 waiting entries. A process-wide object made on first use.
#pragma once

#include <cstdint>
#include <deque>

#include <json/value.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace DVRIP {

class CLogManager {
public:
    enum Type { typeFileAccess = 0, typePlay = 1, typeBackup = 2, typeSetTime = 3 };

    struct LogInfo {
        int32_t type = 0;
        bool start = false; // start or stop, for types 1 and 2
        Json::Value data;   // the entry's content, passed on unchanged
    };

    static CLogManager* instance();

    // Reads the device capability and starts the thread when it is not
    // running; may be called again.
    bool start();
    // Ends the thread; waiting entries stay for a later start.
    bool stop();
    // False for a kind the device does not log or when 101 entries wait.
    bool addTask(const LogInfo& task);

    // The entry name of a task, or null for a type outside 0..3.
    static const char* entryName(const LogInfo& task);
    // Waiting entries, for the console and the tests.
    size_t pendingTasks();

    CLogManager();
    ~CLogManager();
    CLogManager(const CLogManager&) = delete;
    CLogManager& operator=(const CLogManager&) = delete;

private:
    void readCapability();
    bool isSupported(int32_t type) const;
    void threadProc(Infra::CThread* thread);
    void dealTask(const LogInfo& task);

    Infra::CSemaphore m_sem;
    Infra::CMutex m_mutex;
    std::deque<LogInfo> m_tasks;
    // Written by start, read by addTask without the mutex; only ever set.
    volatile bool m_backup;
    volatile bool m_replay;
    Infra::CThreadLite m_thread;
};

} // namespace DVRIP
} // namespace Zolva
