#include "dvrip/src/core/LogManager.h"

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/ILog.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace {

// More waiting entries than this refuse the next one.
const size_t kMaxWaiting = 100;
// An idle thread looks at the queue at least this often.
const unsigned kIdleWaitMs = 60000;

} // namespace

CLogManager* CLogManager::instance()
{
    static CLogManager manager;
    return &manager;
}

CLogManager::CLogManager()
    : m_sem(0),
      m_backup(false),
      m_replay(false),
      m_thread(Infra::CThreadLite::ThreadProc(&CLogManager::threadProc, this), "LogManager", 64)
{
}

CLogManager::~CLogManager()
{
    stop();
}

bool CLogManager::start()
{
    DVRIP_TRACE("CLogManager::%s !!!\n", "Zolva::DVRIP::CLogManager::start");
    readCapability();
    if (m_thread.isThreadOver()) {
        return m_thread.createThread();
    }
    return true;
}

bool CLogManager::stop()
{
    DVRIP_TRACE("CLogManager::%s !!!\n", "Zolva::DVRIP::CLogManager::stop");
    if (m_thread.isThreadOver()) {
        return true;
    }
    // The thread may sleep on the semaphore for a minute: wake it after
    // asking it to stop, so stop does not wait that long. Woken, it may end
    // before destroyThread looks, which then reports "already ended": the
    // stop has still succeeded once the body is over.
    m_thread.cancelThread();
    m_sem.post();
    m_thread.destroyThread();
    if (m_thread.getThreadID() == Infra::CThread::getCurrentThreadID()) {
        return true; // asked by its own thread: it ends after this entry
    }
    while (!m_thread.isThreadOver()) {
        Infra::CThread::sleep(1);
    }
    return true;
}

void CLogManager::readCapability()
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        DVRIP_WARN("%s:%d,getComponentInstance<IMagicBox> is failed!\n", __FILE__, __LINE__);
        return;
    }
    Json::Value types;
    box->getProductDefinition("DVRIPLogType", types);
    if (!types.isArray()) {
        return;
    }
    for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
        const std::string name = Utils::jsonToString(types[i]);
        if (!types[i].isString()) {
            continue;
        }
        if (name == "BackUp") {
            m_backup = true;
        } else if (name == "RecordDownload" || name == "PlayBack") {
            m_replay = true;
        }
    }
}

bool CLogManager::isSupported(int32_t type) const
{
    switch (type) {
    case typeFileAccess:
    case typePlay:
        return m_replay;
    case typeBackup:
        return m_backup;
    case typeSetTime:
        return true;
    default:
        return false;
    }
}

bool CLogManager::addTask(const LogInfo& task)
{
    if (!isSupported(task.type)) {
        DVRIP_WARN("CLogManager is not supprot this type!\n");
        return false;
    }
    {
        Infra::CGuard guard(m_mutex);
        if (m_tasks.size() > kMaxWaiting) {
            DVRIP_WARN("CLogManager::addTask,tasks is full!\n");
            return false;
        }
        m_tasks.push_back(task);
    }
    m_sem.post();
    return true;
}

size_t CLogManager::pendingTasks()
{
    Infra::CGuard guard(m_mutex);
    return m_tasks.size();
}

const char* CLogManager::entryName(const LogInfo& task)
{
    switch (task.type) {
    case typeFileAccess:
        return "File.Access";
    case typePlay:
        return task.start ? "Data.StartPlay" : "Data.StopPlay";
    case typeBackup:
        return task.start ? "Data.StartBackup" : "Data.StopBackup";
    case typeSetTime:
        return "SetCurrentTime";
    default:
        return nullptr;
    }
}

void CLogManager::threadProc(Infra::CThread* thread)
{
    while (thread->looping()) {
        LogInfo task;
        bool found = false;
        {
            Infra::CGuard guard(m_mutex);
            if (!m_tasks.empty()) {
                DVRIP_INFO("CLogManager::threadProc,now we have %zu tasks to deal!\n", m_tasks.size());
                task = m_tasks.front();
                m_tasks.pop_front();
                found = true;
            }
        }
        if (!found) {
            m_sem.pend(kIdleWaitMs);
            continue;
        }
        dealTask(task);
    }
}

void CLogManager::dealTask(const LogInfo& task)
{
    DVRIP_INFO("CLogManager::%s ...\n", "Zolva::DVRIP::CLogManager::dealTask");
    const char* name = entryName(task);
    if (name == nullptr) {
        DVRIP_WARN("CLogManager::%s,unknow type:%d\n", "Zolva::DVRIP::CLogManager::dealTask", task.type);
        return;
    }
    Component::TComPtr<Manager::ILog> log = Component::getLocalInstance<Manager::ILog>();
    if (log) {
        log->addLog(name, task.data, 0);
    }
}

} // namespace DVRIP
} // namespace Zolva
