// The process-wide reactor: a pool of "NetFramework" threads sharing one
// registration table. At any moment one of them holds the poll token and
// waits on the registered descriptors (an epoll set, CPollSet); the others
// run the events it queues (readable, writable or failed sockets, due
// timers, messages and close requests). All state is process-wide and all operations are static;
// the pool runs until the process ends.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {
class CThread;
}
namespace NetFramework {

class CNetHandler;
class CSock;
class CNList;

class CNetThread {
 public:
  // Starts the pool once per process: 0 on success, -1 on failure. Later calls
  // start nothing and give what the first call gave. num is the minimum number
  // of event threads; fileThread also starts the file threads.
  static int CreateThreadPool(unsigned num, bool fileThread);

  // Pool sizing: num event threads are raised to a multiple of the processor
  // count (capped at 16), plus m = max(processors, 4) more.
  static void PoolSize(unsigned num, unsigned processors, unsigned& eventThreads, unsigned& extra);
  // Processor count used by CreateThreadPool; 0 (the default) asks sysconf.
  static void SetProcessorCount(unsigned n);
  static unsigned ProcessorCount();
  // Number of pool threads started (0 before the pool exists).
  static int ThreadCount();

  static void ThreadProc(Infra::CThread* thread);
  static int64_t UpdateTimeout(int64_t now, int64_t cand, int condCand, int64_t val2, int condVal2);
  static void ResetTimers();
  static void WakeUp();
  static void CheckCloseQueue();

  static int RegisterHandler(CNetHandler* handler);
  static int RegisterSock(CNetHandler* handler, CSock& sock, int mask, int64_t timeout_us);
  static int RemoveSock(CSock& sock, int mask);
  static int UnregisterSock(CNetHandler* handler, CSock& sock);
  static int SetTimer(CNetHandler* handler, int64_t interval_us);
  static void DestroyTimer(CNetHandler* handler, int id);
  static int Notify(int from_id, int to_id, int msg, int attach);
  // Work that a socket event's callback leaves to be done once it has
  // returned, on the same thread, before the handler's socket is watched
  // again (so before that handler's next event): the callback is over, its
  // locks are free, and nothing of that socket can arrive in between. Jobs
  // run in the order they were left. False outside a socket event callback.
  static bool DeferAfterEvent(void (*job)(void*), void* argument);
  static void CloseHandler(CNetHandler* handler);

  static int allocId();
  static void releaseId(int id);

  // Bytes written into the message pipe so far (one per burst of messages).
  static int64_t MessagePipeWrites();
  // Registered descriptors (the pool's own pipes included).
  static int SocketCount();
  // Entries of the registration table in use (see CNList::EntryCount).
  static int EntryCount();

  // The dispatcher's trace switch ("threadpool").
  static void SetTrace(int on);

 private:
  friend class CNetHandler;
  static bool Init();
  // The work of the first CreateThreadPool call.
  static int BuildPool(unsigned num, bool fileThread);
  static void ScanEvents(int count, const void* ready, uint64_t snapshot);
  // The token holder's poll cycles; `fds` is its std::vector<pollfd>.
  static void pollCycles(Infra::CThread* thread, void* fds, int& lastResult);
  static int handle_netevent(void* entry);
  static void DeliverFileMessage();
  // A handler deleted before its close call cancels that call.
  static void ForgetClosing(CNetHandler* handler, int id);
  // CNetHandler::IsProcessing.
  static bool HandlerBusy(CNetHandler* handler);
  friend int RunFileJob();
};

}  // namespace NetFramework
}  // namespace Zolva
