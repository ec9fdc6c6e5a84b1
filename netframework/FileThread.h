// Optional file threads ("NetFramework::FileThread") beside the reactor:
// they serve a first-in, first-out queue of jobs for file handlers (write
// back, read, close) and deliver the messages of a separate message list.
// The queue counts each handler's outstanding jobs, so a close job runs only
// as the handler's last one.
#pragma once

#include <map>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Infra {
class CThread;
}
namespace NetFramework {

class CNFile;
class CMsgList;

enum {
  FILE_JOB_WRITE_BACK = 0,
  FILE_JOB_READ = 1,
  FILE_JOB_CLOSE = 3,
  FILE_JOB_MESSAGE = 4,
};

struct FileJob {
  int kind;
  int flag;     // first argument of CNFile::WriteBack; with context 0, repeat until done
  int context;  // second argument of CNFile::WriteBack
  CNFile* handler;
  FileJob* next;
};

class CFileJobQueue {
 public:
  static CFileJobQueue& Instance();
  CFileJobQueue() = default;
  ~CFileJobQueue();
  CFileJobQueue(const CFileJobQueue&) = delete;
  CFileJobQueue& operator=(const CFileJobQueue&) = delete;

  void Push(FileJob* job, bool counted);
  FileJob* Pop();
  int Count(CNFile* handler);
  void Release(CNFile* handler);

 private:
  Infra::CMutex m_mutex;
  std::map<CNFile*, int> m_counts;
  FileJob* m_head = nullptr;
  FileJob* m_tail = nullptr;
};

// Starts 2 x n file threads; 0.
int CreateFileThreads(unsigned n);
void FileThreadProc(Infra::CThread* thread);
// Runs one job; 0 when none was queued, else 1.
int RunFileJob();
// Number of file threads started.
int FileThreadCount();

// Producer side: queues a counted job for handler and wakes a file thread.
void QueueFileJob(int kind, CNFile* handler, int flag, int context);
// Queues a message for delivery by a file thread.
void PostFileMessage(int from, int to, int msg, int attach);
CMsgList& FileMessageList();

}  // namespace NetFramework
}  // namespace Zolva
