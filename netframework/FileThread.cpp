#include "netframework/FileThread.h"

#include <vector>

#include "infra/infra3/Thread.h"
#include "netframework/MsgList.h"
#include "netframework/NFile.h"
#include "netframework/NList.h"
#include "netframework/NetThread.h"

namespace Zolva {
namespace NetFramework {

namespace {

// Process-lifetime objects that file threads use; never destroyed, since the
// threads run until the process ends.
CNetSemaphore& jobSemaphore() {
  static CNetSemaphore* s = new CNetSemaphore(0);
  return *s;
}

Infra::CMutex& g_freeMutex = *new Infra::CMutex;
FileJob* g_freeJobs = nullptr;
Infra::CMutex& g_threadsMutex = *new Infra::CMutex;
std::vector<Infra::CThreadLite*>& g_fileThreads = *new std::vector<Infra::CThreadLite*>;

FileJob* newJob() {
  {
    Infra::CGuard g(g_freeMutex);
    if (g_freeJobs) {
      FileJob* j = g_freeJobs;
      g_freeJobs = j->next;
      return j;
    }
  }
  return new FileJob();
}

void finish(FileJob* job) {
  if (job->handler) CFileJobQueue::Instance().Release(job->handler);
  Infra::CGuard g(g_freeMutex);
  job->next = g_freeJobs;
  g_freeJobs = job;
}

void requeue(FileJob* job) {
  CFileJobQueue::Instance().Push(job, false);
  jobSemaphore().Post();
}

}  // namespace

CFileJobQueue& CFileJobQueue::Instance() {
  static CFileJobQueue* q = new CFileJobQueue;
  return *q;
}

CFileJobQueue::~CFileJobQueue() {
  for (FileJob* j = m_head; j;) {
    FileJob* n = j->next;
    delete j;
    j = n;
  }
}

void CFileJobQueue::Push(FileJob* job, bool counted) {
  job->next = nullptr;
  Infra::CGuard g(m_mutex);
  if (counted && job->handler) ++m_counts[job->handler];
  if (m_tail) m_tail->next = job;
  else m_head = job;
  m_tail = job;
}

FileJob* CFileJobQueue::Pop() {
  Infra::CGuard g(m_mutex);
  FileJob* j = m_head;
  if (j) {
    m_head = j->next;
    if (m_head == nullptr) m_tail = nullptr;
    j->next = nullptr;
  }
  return j;
}

int CFileJobQueue::Count(CNFile* handler) {
  Infra::CGuard g(m_mutex);
  auto it = m_counts.find(handler);
  return it == m_counts.end() ? 0 : it->second;
}

void CFileJobQueue::Release(CNFile* handler) {
  Infra::CGuard g(m_mutex);
  auto it = m_counts.find(handler);
  if (it == m_counts.end()) return;
  if (--it->second <= 0) m_counts.erase(it);
}

CMsgList& FileMessageList() {
  static CMsgList* list = new CMsgList;
  return *list;
}

int RunFileJob() {
  FileJob* job = CFileJobQueue::Instance().Pop();
  if (job == nullptr) return 0;
  int r;
  if (job->handler == nullptr) {
    if (job->kind == FILE_JOB_MESSAGE) CNetThread::DeliverFileMessage();
    finish(job);
    return 1;
  }
  switch (job->kind) {
    case FILE_JOB_WRITE_BACK:
      r = job->handler->WriteBack(job->flag, job->context);
      break;
    case FILE_JOB_READ:
      r = job->handler->ReadFill();
      break;
    case FILE_JOB_CLOSE:
      if (CFileJobQueue::Instance().Count(job->handler) != 1) {
        requeue(job);
        return 1;
      }
      job->handler->Close();
      r = 1;
      break;
    default:
      finish(job);
      return 1;
  }
  if (r == 0 && job->flag == 1 && job->context == 0) {
    requeue(job);
    return 1;
  }
  finish(job);
  return 1;
}

void FileThreadProc(Infra::CThread* thread) {
  while (thread->looping()) {
    jobSemaphore().Wait();
    RunFileJob();
  }
}

int CreateFileThreads(unsigned n) {
  jobSemaphore();
  Infra::CGuard g(g_threadsMutex);
  for (unsigned i = 0; i < 2 * n; ++i) {
    auto* t = new Infra::CThreadLite(Infra::CThreadLite::ThreadProc(&FileThreadProc), "NetFramework::FileThread", 64,
                                     0, 0);
    g_fileThreads.push_back(t);
    t->createThread();
  }
  return 0;
}

int FileThreadCount() {
  Infra::CGuard g(g_threadsMutex);
  return static_cast<int>(g_fileThreads.size());
}

void QueueFileJob(int kind, CNFile* handler, int flag, int context) {
  FileJob* j = newJob();
  *j = FileJob{kind, flag, context, handler, nullptr};
  CFileJobQueue::Instance().Push(j, true);
  jobSemaphore().Post();
}

void PostFileMessage(int from, int to, int msg, int attach) {
  FileMessageList().Push(NetMsg{from, to, msg, attach});
  QueueFileJob(FILE_JOB_MESSAGE, nullptr, 0, 0);
}

}  // namespace NetFramework
}  // namespace Zolva
