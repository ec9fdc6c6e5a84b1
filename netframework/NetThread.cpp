#include "netframework/NetThread.h"

#include <errno.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Ticks.h"
#include "netframework/ConsoleOutput.h"
#include "netframework/FileThread.h"
#include "netframework/FuncBox.h"
#include "netframework/IdPool.h"
#include "netframework/MediaRecvHandler.h"
#include "netframework/MsgList.h"
#include "netframework/NList.h"
#include "netframework/NetHandler.h"
#include "netframework/NetLog.h"
#include "netframework/Sock.h"
#include "netframework/SockDgram.h"
#include "netframework/SslStream.h"
#include "netframework/ThreadBlockCache.h"
#include "netframework/WINPipe.h"

namespace Zolva {
namespace NetFramework {

namespace {

// The jobs left by the socket event callback that runs on this thread;
// null outside one.
struct AfterEventJob {
  void (*job)(void*);
  void* argument;
};
thread_local std::vector<AfterEventJob>* t_afterEvent = nullptr;

using Entry = CNList::Entry;

// The pool's locks keep the reactor's one lock order (NList.h).
struct Pool {
  CNetIdPool ids;
  CNList* table = nullptr;
  int tokenId = 0;
  std::vector<Infra::CThreadLite*> threads;

  Infra::CMutex timeoutMutex;
  int64_t remaining = 2000000;
  int64_t lastUpdate = 0;

  Infra::CMutex wakeMutex;
  int pendingWake = 0;
  // Set by the token holder from before it looks at the ready queue until
  // its poll() returns: work queued by another thread meanwhile wakes it.
  std::atomic<bool> polling{false};
  int wakePipe[2] = {-1, -1};
  int msgPipe[2] = {-1, -1};
  std::atomic<int64_t> msgPipeWrites{0};

  CMsgList msgs;

  // Handler table: live handlers by id; closing: handlers whose handle_close
  // is still to come (a deleted handler leaves it, cancelling the call).
  Infra::CMutex handlersMutex;
  std::map<int, CNetHandler*> handlers;
  std::map<int, CNetHandler*> closing;
  // Handlers whose handle_close runs now, by id.
  std::set<int> inClose;

  // Serialises find-or-insert of registrations.
  Infra::CMutex regMutex;
  bool fileThread = false;
};

Pool* g_pool = nullptr;
int g_buildRef = 0;
// What the first CreateThreadPool call gave. Later calls start nothing and
// answer the same, so a caller never takes a pool that failed for a running one.
int g_buildResult = 0;
std::atomic<unsigned> g_processors{0};
std::atomic<int> g_trace{0};

Infra::CMutex& createMutex() {
  static Infra::CMutex* m = new Infra::CMutex;
  return *m;
}

int64_t nowUs() { return static_cast<int64_t>(Infra::getCurrentMicroSecond()); }

void drainWake() {
  Infra::CGuard g(g_pool->wakeMutex);
  if (g_pool->pendingWake > 0) {
    char buf[256];
    int n = CWINPipe::Read(g_pool->wakePipe[0], buf, sizeof buf);
    if (n > 0) g_pool->pendingWake -= n;
  }
}

// Poll results of one cycle mapped to ready bits for an entry's armed mask.
int readyBits(short pr, int mask) {
  if ((mask & NET_MASK_EXCEPT) && (pr & (POLLPRI | POLLERR))) return NET_EV_EXCEPT;
  int bits = 0;
  // Errors and hang-ups read as readiness, so that the handler's own receive
  // or send reports them.
  if ((mask & NET_MASK_READ) && (pr & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) bits |= NET_EV_READ;
  if ((mask & NET_MASK_WRITE) && (pr & (POLLOUT | POLLHUP | POLLERR))) bits |= NET_EV_WRITE;
  return bits;
}

int unregister(int handlerId, int fd) {
  int r = -1;
  if (Entry* e = g_pool->table->Find(fd)) {
    if (e->ev.handler_id == handlerId) {
      g_pool->table->Kill(e);
      r = 0;
    }
    g_pool->table->Leave(e);
  }
  CNetThread::WakeUp();
  return r;
}

const char* className(CNetHandler* h) { return typeid(*h).name(); }

}  // namespace

void CNetThread::PoolSize(unsigned num, unsigned n, unsigned& eventThreads, unsigned& extra) {
  if (n > 1) {
    if (num < n) num = n;
    else num = n * ((num + n - 1) / n);
  }
  eventThreads = num;
  extra = n > 4 ? n : 4;
}

void CNetThread::SetProcessorCount(unsigned n) { g_processors = n; }

unsigned CNetThread::ProcessorCount() {
  unsigned n = g_processors;
  if (n != 0) return n;
  long c = sysconf(_SC_NPROCESSORS_ONLN);
  return c > 0 ? static_cast<unsigned>(c) : 1;
}

int CNetThread::ThreadCount() {
  Infra::CGuard g(createMutex());
  return g_pool ? static_cast<int>(g_pool->threads.size()) : 0;
}

int64_t CNetThread::MessagePipeWrites() { return g_pool ? g_pool->msgPipeWrites.load() : 0; }

int CNetThread::SocketCount() { return g_pool ? g_pool->table->SocketCount() : 0; }

int CNetThread::EntryCount() { return g_pool ? g_pool->table->EntryCount() : 0; }

void CNetThread::SetTrace(int on) { g_trace = on; }

bool CNetThread::Init() {
  g_pool = new Pool();
  g_pool->ids.Reset();
  g_pool->tokenId = g_pool->ids.Alloc();
  g_pool->table = new CNList(g_pool->tokenId);
  g_pool->remaining = 2000000;
  g_pool->lastUpdate = nowUs();
  BlockCacheReset();
  return true;
}

int CNetThread::CreateThreadPool(unsigned num, bool fileThread) {
  Infra::CGuard guard(createMutex());
  if (g_buildRef++ != 0) return g_buildResult;
  g_buildResult = BuildPool(num, fileThread);
  return g_buildResult;
}

int CNetThread::BuildPool(unsigned num, bool fileThread) {
  Init();
  RegisterNetFrameworkSwitches();
  if (num == 0) {
    NF_LOG(NetLogError, "Invalid thread num 0\n");
    return -1;
  }
  NetIgnoreSigpipe();

  unsigned n = ProcessorCount();
  if (n > 16) {
    NF_LOG_FN(NetLogError, "32bit-program maximum number of threads should be 16s. addr=%p\n", (void*)&n);
    n = 16;
  }
  unsigned eventThreads, extra;
  PoolSize(num, n, eventThreads, extra);

  if (!CWINPipe::CreatePipe(g_pool->wakePipe, false)) {
    NF_LOG(NetLogError, "CreatePipe failed!\n");
    return -1;
  }
  {
    CSock s(g_pool->wakePipe[0], CSock::SOCK_KIND_STREAM);
    RegisterSock(nullptr, s, NET_MASK_READ, 0);
    s.Detach();
  }
  if (!CWINPipe::CreatePipe(g_pool->msgPipe, false)) {
    NF_LOG(NetLogError, "CreatePipe failed!\n");
    return -1;
  }
  {
    CSock s(g_pool->msgPipe[0], CSock::SOCK_KIND_STREAM);
    RegisterSock(nullptr, s, NET_MASK_READ, 0);
    s.Detach();
  }

  for (unsigned i = 0; i < eventThreads + extra; ++i) {
    auto* t = new Infra::CThreadLite(Infra::CThreadLite::ThreadProc(&CNetThread::ThreadProc), "NetFramework", 64, 0, 0);
    g_pool->threads.push_back(t);
    t->createThread();
  }
  g_pool->fileThread = fileThread;
  if (fileThread) CreateFileThreads(n);

  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  CSslDgram::Init();
  CMediaRecvHandler::CreatePool(extra);
  return 0;
}

int CNetThread::allocId() { return g_pool ? g_pool->ids.Alloc() : 0; }

void CNetThread::releaseId(int id) {
  if (g_pool) g_pool->ids.Release(id);
}

int64_t CNetThread::UpdateTimeout(int64_t now, int64_t cand, int condCand, int64_t val2, int condVal2) {
  Infra::CGuard g(g_pool->timeoutMutex);
  // How much older the caller's reading is than the latest one.
  int64_t behind = 0;
  if (now != 0) {
    // Callers read the clock before this lock, so another thread may have
    // updated with a later reading meanwhile. The clock is monotonic: an
    // older reading is no jump back and moves nothing (taken for elapsed
    // time it would push the wait past the jump limit and fire every timer).
    if (now > g_pool->lastUpdate) {
      g_pool->remaining -= now - g_pool->lastUpdate;
      g_pool->lastUpdate = now;
    } else {
      behind = g_pool->lastUpdate - now;
    }
    if (g_pool->remaining > 3000000) {
      g_pool->remaining = 1000;
      return -1;
    }
  }
  // Judged and answered from the caller's reading, which its candidate
  // counts from (a timer is due one interval after the reading it was armed
  // with); kept from the latest one.
  int64_t remaining = g_pool->remaining + behind;
  if (remaining > cand) {
    if (condCand == 3) remaining = cand;
  } else if (condVal2 == 3) {
    remaining = val2;
  }
  g_pool->remaining = remaining - behind < 0 ? 0 : remaining - behind;
  return remaining < 0 ? 0 : remaining;
}

void CNetThread::ResetTimers() {
  int64_t now = nowUs();
  CNList* t = g_pool->table;
  CNList::Cursor c;
  for (Entry* e = t->First(c); e; e = t->Next(c)) {
    if (e->ev.mask & NET_MASK_TIMER) {
      e->ev.last = now - e->ev.timeout;
      t->ScheduleTimer(e, now);
    }
    e->mutex.leave();
  }
  WakeUp();
}

void CNetThread::WakeUp() {
  if (g_pool == nullptr || g_pool->wakePipe[1] < 0) return;
  Infra::CGuard g(g_pool->wakeMutex);
  if (g_pool->pendingWake <= 0) {
    int n = CWINPipe::Write(g_pool->wakePipe[1], "M", 1);
    if (n > 0) g_pool->pendingWake += n;
  }
}

void CNetThread::CheckCloseQueue() {
  CNList* t = g_pool->table;
  int n = t->CloseCount();
  for (int i = 0; i < n; ++i) {
    Entry* ce = t->PopClose();
    if (ce == nullptr) break;
    bool busy = false;
    {
      // A handler deleted before its close call left the closing table; it
      // must not be touched any more.
      Infra::CGuard g(g_pool->handlersMutex);
      auto it = g_pool->closing.find(ce->ev.handler_id);
      if (it != g_pool->closing.end() && it->second == ce->ev.handler) busy = ce->ev.handler->countedCalls() > 0;
    }
    if (busy) {
      t->PushClose(ce);
    } else {
      ce->ev.revents = NET_EV_TIMEOUT;
      t->PushEvent(ce);
    }
  }
}

namespace {

// A timer (or a socket's inactivity time-out) whose time has come: queued
// for its handler, a socket out of the poll set while queued; its timer bit
// stays off until the handler's result re-arms it. Entry locked.
void fireTimerLocked(CNList* t, Entry* e) {
  net_event& ev = e->ev;
  if (ev.revents == 0) {
    if (ev.fd >= 0) {
      ev.mask |= NET_MASK_BUSY;
      t->DelFDs(ev);
    }
    ev.revents = NET_EV_TIMEOUT;
    t->PushEvent(e);
  }
  ev.mask &= ~NET_MASK_TIMER;
  ev.want = ev.mask & ~NET_MASK_BUSY;
}

}  // namespace

void CNetThread::ScanEvents(int count, const void* readyFds, uint64_t snapshot) {
  const auto& fds = *static_cast<const std::vector<pollfd>*>(readyFds);
  CNList* t = g_pool->table;
  int64_t now = nowUs();
  int64_t r = UpdateTimeout(now, 2000, 2, 2000000, 3);
  bool due = r == 2000000;
  bool reset = r == -1;
  if (!due && !reset && count == 0) return;

  if (reset) {
    // The clock jumped: every timer is due at the next look.
    CNList::Cursor c;
    for (Entry* e = t->First(c); e; e = t->Next(c)) {
      if (e->ev.mask & NET_MASK_TIMER) {
        e->ev.last = now - e->ev.timeout;
        t->ScheduleTimer(e, now);
      }
      e->mutex.leave();
    }
  } else if (due) {
    // Only the timers that are due: the others wait in the heap.
    std::vector<Entry*> dueEntries;
    t->PopTimers(now + 2000, dueEntries);
    for (Entry* e : dueEntries) {
      e->mutex.enter();
      net_event& ev = e->ev;
      if (e->alive && (ev.mask & NET_MASK_TIMER)) {
        int64_t left = ev.timeout - (now - ev.last);
        if (left <= 2000) fireTimerLocked(t, e);
        else t->ScheduleTimer(e, ev.last + ev.timeout);  // re-armed meanwhile
      }
      // Held since it was taken from the heap, so that nothing reclaimed it
      // for another registration in between: what was looked at was the
      // registration that came due. One that ended meanwhile goes now.
      t->ReleaseTimer(e);
      t->Leave(e);
    }
    int64_t next = 0;
    if (t->NextTimer(next)) {
      Infra::CGuard g(g_pool->timeoutMutex);
      // From the latest reading, which another thread's may be.
      int64_t left = next - (now > g_pool->lastUpdate ? now : g_pool->lastUpdate);
      if (g_pool->remaining > left) g_pool->remaining = left < 0 ? 0 : left;
    }
  }

  if (count <= 0) return;
  for (const pollfd& p : fds) {
    if (p.revents == 0 || p.fd == g_pool->wakePipe[0]) continue;
    Entry* e = t->Find(p.fd);
    if (e == nullptr) continue;
    net_event& ev = e->ev;
    const short pr = p.revents;
    if (ev.fd == g_pool->msgPipe[0]) {
      char buf[256];
      CWINPipe::Read(ev.fd, buf, sizeof buf);
      if (g_pool->msgs.ClaimDelivery()) {
        ev.revents = NET_EV_READ;
        t->PushEvent(e);
      }
    } else if (ev.revents == 0 && !(ev.mask & NET_MASK_BUSY) && ev.armed_gen <= snapshot) {
      // An entry entered after the wait began is not what was waited on:
      // the number may have been closed and taken by a new socket
      // meanwhile, and a hang-up or "not open" of the old one must not end
      // the new one. It is looked at in the next cycle (levels are
      // reported again).
      int bits;
      if (pr & POLLNVAL) {
        // Closed while registered: tell the owner once and stop watching,
        // or the wait would report it again at once.
        NF_LOG(NetLogWarn, "socket %d closed while registered\n", ev.fd);
        ev.want &= ~(NET_MASK_READ | NET_MASK_WRITE | NET_MASK_EXCEPT);
        bits = NET_EV_EXCEPT;
      } else {
        bits = readyBits(pr, ev.mask);
      }
      if (bits) {
        ev.mask = (ev.mask & ~NET_MASK_TIMER) | NET_MASK_BUSY;
        t->DelFDs(ev);
        ev.revents = static_cast<uint16_t>(bits);
        t->PushEvent(e);
      }
    }
    e->mutex.leave();
  }
}

// Poll cycles of the token holder. It polls again at once, keeping the
// token, as long as every event it queued is taken by a thread already
// waiting for one: queueing the token behind them would only wake one more
// thread to take it back. When work waits that no idle thread will take,
// the token goes behind it, and the next free thread polls.
void CNetThread::pollCycles(Infra::CThread* thread, void* pollSet, int& lastResult) {
  std::vector<pollfd>& fds = *static_cast<std::vector<pollfd>*>(pollSet);
  CNList* t = g_pool->table;
  for (;;) {
    int64_t wait;
    bool reset = false;
    {
      Infra::CGuard g(g_pool->timeoutMutex);
      int64_t now = nowUs();
      if (now != 0) {
        g_pool->remaining -= now - g_pool->lastUpdate;
        g_pool->lastUpdate = now;
      }
      if (g_pool->remaining > 3000000) {
        g_pool->remaining = 1000;
        reset = true;
      } else if (g_pool->remaining < 1000) {
        g_pool->remaining = 1000;
      }
      wait = g_pool->remaining;
    }
    if (reset) {
      ResetTimers();
      wait = 1000;
    } else if (wait > 2000) {
      wait -= 1000;
    }
    // A wake byte still unread stays in the pipe, so the wait returns at once:
    // whatever it announced (a close request, a new timer) may have come after
    // this cycle's wait was computed.
    uint64_t snapshot = 0;
    int r = lastResult;
    fds.clear();
    if (thread->looping()) {
      // Work already queued (when every other thread is busy) must not wait
      // for this poll's time-out: only look, then serve it. Work queued
      // after the look wakes the poll (see handle_netevent).
      // Queued work that waiting threads take (the cycles after the first)
      // needs no early look.
      g_pool->polling = true;
      int ms = !t->ReadyIsCovered() ? 0 : static_cast<int>(wait / 1000);
      r = t->WaitFDs(ms, fds, &snapshot);
      g_pool->polling = false;
      if (r < 0 && errno == EINTR) r = 0;
      lastResult = r;
    }
    if (r < 0) {
      int err = errno;
      NF_LOG(NetLogError, "poll failed!%d,%s\n", err, FormatSysError(err));
    } else {
      for (const pollfd& p : fds) {
        if (p.fd == g_pool->wakePipe[0] && p.revents) {
          drainWake();
          --r;
        }
      }
      CheckCloseQueue();
      ScanEvents(r, &fds, snapshot);
    }
    if (r < 0 || !thread->looping() || !t->ReadyIsCovered()) return;
  }
}

void CNetThread::ThreadProc(Infra::CThread* thread) {
  BlockCacheCreate();
  CNList* t = g_pool->table;
  std::vector<pollfd> fds;
  int lastResult = 0;
  while (thread->looping()) {
    Entry* e = t->PopEvent();
    if (e == nullptr) continue;
    if (e->key != g_pool->tokenId) {
      handle_netevent(e);
      continue;
    }
    // This thread holds the poll token until it queues it again.
    pollCycles(thread, &fds, lastResult);
    t->PushEvent(e);
    e->mutex.leave();
  }
  WakeUp();
  BlockCacheFree();
}

int CNetThread::RegisterHandler(CNetHandler* handler) {
  int id = allocId();
  if (g_buildRef == 0) netAssertFailed("threadpool_build_ref", __PRETTY_FUNCTION__, __FILE__, __LINE__);
  Infra::CGuard g(g_pool->handlersMutex);
  g_pool->handlers[id] = handler;
  return id;
}

int CNetThread::RegisterSock(CNetHandler* handler, CSock& sock, int mask, int64_t timeout_us) {
  if (g_pool == nullptr) return -1;
  int fd = sock.GetHandle();
  CNList* t = g_pool->table;
  int hid = handler ? handler->GetID() : 0;
  int t8 = timeout_us > 0 ? NET_MASK_TIMER : 0;
  mask &= NET_MASK_READ | NET_MASK_WRITE | NET_MASK_EXCEPT | NET_MASK_TIMER;
  int64_t now;
  {
    Infra::CGuard reg(g_pool->regMutex);
    // Read once the registration's turn has come: its interval counts from
    // when it is entered.
    now = nowUs();
    Entry* e = t->Find(fd);
    if (fd < 0 && e) {
      NF_LOG(NetLogError, "RegisterSock sock id error, id: %d\n", fd);
      e->mutex.leave();
      return -1;
    }
    if (fd >= 0 && fd <= 2) NF_LOG(NetLogWarn, "RegisterSock sock id specially with standard stream value: %d\n", fd);
    if (e && e->ev.handler_id != hid) {
      // The descriptor number was closed and reused without its old owner
      // unregistering: the old registration dies and the new owner starts
      // fresh, so no event of the new socket reaches the old handler.
      t->Kill(e);
      t->Leave(e);
      e = nullptr;
    }
    if (e) {
      net_event& ev = e->ev;
      ev.want = (ev.want & ~NET_MASK_TIMER) | t8 | mask;
      if (timeout_us > 0) {
        ev.last = now;
        ev.timeout = timeout_us;
      }
      if (!(ev.mask & NET_MASK_BUSY)) {
        ev.mask = ev.want;
        t->ResetFDs(ev);
        if (ev.mask & NET_MASK_TIMER) t->ScheduleTimer(e, ev.last + ev.timeout);
      }
      e->mutex.leave();
    } else {
      if (fd >= 0 && t->SocketCount() >= CNList::kMaxSockets) {
        NF_LOG(NetLogError, "RegisterSock refused, %d sockets registered already, fd: %d\n", t->SocketCount(), fd);
        return -1;
      }
      net_event ev{};
      ev.fd = fd;
      ev.mask = ev.want = mask | t8;
      ev.last = now;
      ev.timeout = timeout_us > 0 ? timeout_us : 0;
      ev.handler = handler;
      ev.handler_id = hid;
      // Written into the entry under its lock as it goes in: the entry may
      // have served another registration (though never one the poller still
      // holds from its due timers).
      t->Insert(t->AllocEntry(), ev);
    }
  }
  if (timeout_us > 0 && UpdateTimeout(now, timeout_us, 3, 0, 2) == -1) ResetTimers();
  WakeUp();
  return 0;
}

int CNetThread::RemoveSock(CSock& sock, int mask) {
  if (g_pool == nullptr) return 0;
  if (Entry* e = g_pool->table->Find(sock.GetHandle())) {
    net_event& ev = e->ev;
    ev.want &= ~mask;
    if (!(ev.want & (NET_MASK_READ | NET_MASK_WRITE))) {
      ev.want &= ~NET_MASK_TIMER;
      ev.timeout = 0;
    }
    if (!(ev.mask & NET_MASK_BUSY)) {
      ev.mask = ev.want;
      g_pool->table->ResetFDs(ev);
    }
    e->mutex.leave();
  }
  WakeUp();
  return 0;
}

int CNetThread::UnregisterSock(CNetHandler* handler, CSock& sock) {
  if (g_pool == nullptr || handler == nullptr) return -1;
  return unregister(handler->GetID(), sock.GetHandle());
}

int CNetThread::SetTimer(CNetHandler* handler, int64_t interval_us) {
  int id = allocId();
  CSock s(id, CSock::SOCK_KIND_PLAIN);
  int r = RegisterSock(handler, s, NET_MASK_TIMER, interval_us);
  s.Detach();
  if (r != 0) {
    releaseId(id);
    return -1;
  }
  return id;
}

void CNetThread::DestroyTimer(CNetHandler* handler, int id) {
  if (id >= 0) {
    NF_LOG(NetLogError, "Invalid timer id:%ld\n", static_cast<long>(id));
    return;
  }
  if (g_pool == nullptr || handler == nullptr) return;
  if (unregister(handler->GetID(), id) == 0) releaseId(id);
}

bool CNetThread::DeferAfterEvent(void (*job)(void*), void* argument) {
  if (t_afterEvent == nullptr || job == nullptr) return false;
  t_afterEvent->push_back(AfterEventJob{job, argument});
  return true;
}

int CNetThread::Notify(int from_id, int to_id, int msg, int attach) {
  if (g_pool == nullptr || g_pool->msgPipe[1] < 0) return -1;
  int n = g_pool->msgs.Push(NetMsg{from_id, to_id, msg, attach});
  if (n != 1) return n;
  ++g_pool->msgPipeWrites;
  return CWINPipe::Write(g_pool->msgPipe[1], "M", 1);
}

void CNetThread::CloseHandler(CNetHandler* handler) {
  CNList* t = g_pool->table;
  int hid = handler->GetID();
  // Only this handler's registrations: a close costs the same however many
  // others there are.
  std::vector<int> keys;
  t->KeysOf(hid, keys);
  for (int key : keys) {
    Entry* e = t->Find(key);
    if (e == nullptr) continue;
    if (e->ev.handler_id == hid) {
      if (e->ev.fd < 0) releaseId(e->ev.fd);
      t->Kill(e);
    }
    t->Leave(e);
  }
  g_pool->msgs.RemoveTo(hid);
  {
    Infra::CGuard g(g_pool->handlersMutex);
    g_pool->handlers.erase(hid);
    g_pool->closing[hid] = handler;
  }
  Entry* ce = t->AllocEntry();
  ce->ev = net_event{};
  ce->ev.fd = allocId();
  ce->ev.mask = ce->ev.want = NET_MASK_CLOSE;
  ce->ev.handler = handler;
  ce->ev.handler_id = hid;
  t->PushClose(ce);
  WakeUp();
}

int CNetThread::handle_netevent(void* p) {
  Entry* e = static_cast<Entry*>(p);
  CNList* t = g_pool->table;
  const net_event ev = e->ev;
  bool trace = g_trace != 0;
  int64_t begin = trace ? nowUs() : 0;
  if (trace) ConsolePrintf("thread:%d handle_netevent begin at time %jd \n", netTid(), (intmax_t)begin);

  if (ev.handler == nullptr) {
    // The message pipe's registration: one message per dispatch; while more
    // wait the entry goes straight back into the ready queue.
    NetMsg m;
    bool requeue = false;
    int before = g_pool->msgs.PopForDelivery(m, requeue);
    if (requeue) {
      t->PushEvent(e);
      // Every other thread may be busy: the token holder, which looked at
      // the ready queue before this, would serve it only at its time-out.
      if (g_pool->polling) WakeUp();
    } else {
      e->ev.revents = 0;
    }
    CNetHandler* h = nullptr;
    if (before > 0) {
      Infra::CGuard g(g_pool->handlersMutex);
      auto it = g_pool->handlers.find(m.to);
      if (it != g_pool->handlers.end()) {
        h = it->second;
        h->SetProcessState(true);
      }
    }
    e->mutex.leave();
    if (h) {
      if (trace)
        ConsolePrintf("thread:%d, object:%p,class:%s, handle message begin,msg:%d,attach:%d\n", netTid(), (void*)h,
                      className(h), m.msg, m.attach);
      h->handle_message(m.from, m.msg, m.attach);
      if (trace)
        ConsolePrintf("thread:%d, object:%p,class:%s, handle message end,msg:%d,attach:%d\n", netTid(), (void*)h,
                      className(h), m.msg, m.attach);
      h->SetProcessState(false);
    }
    return 0;
  }

  CNetHandler* h = ev.handler;
  if (!(ev.mask & NET_MASK_CLOSE)) h->SetProcessState(true);
  e->ev.revents = 0;
  e->mutex.leave();

  if (ev.mask & NET_MASK_CLOSE) {
    t->FreeEntry(e);
    releaseId(ev.fd);
    bool deliver = false;
    {
      Infra::CGuard g(g_pool->handlersMutex);
      auto it = g_pool->closing.find(ev.handler_id);
      if (it != g_pool->closing.end() && it->second == h) {
        g_pool->closing.erase(it);
        g_pool->inClose.insert(ev.handler_id);
        deliver = true;
      }
    }
    if (deliver) {
      if (trace)
        ConsolePrintf("thread:%d, object:%p, obj id:%jd, class:%s, handle_close begin\n", netTid(), (void*)h,
                      (intmax_t)ev.handler_id, className(h));
      h->handle_close(h);
      if (trace) ConsolePrintf("thread:%d, obj id:%jd, handle_close end\n", netTid(), (intmax_t)ev.handler_id);
      // The handler may be gone (deleted by the call): only its id is used.
      Infra::CGuard g(g_pool->handlersMutex);
      g_pool->inClose.erase(ev.handler_id);
    }
    releaseId(ev.handler_id);
    return 0;
  }

  int64_t R;
  const char* cls = trace ? className(h) : "";
  if (ev.revents == NET_EV_TIMEOUT) {
    if (trace)
      ConsolePrintf("thread:%d, object:%p,class:%s handle any timeout begin,fd:%d,mask:%x,timeout:%lld\n", netTid(),
                    (void*)h, cls, ev.fd, ev.mask, (long long)ev.timeout);
    int am = ev.mask & ~NET_MASK_BUSY;
    if (ev.fd < 0 && am == 0) R = h->handle_timeout(ev.fd);
    else if (ev.mask & NET_MASK_READ) R = h->handle_input_timeout(ev.fd);
    else if (ev.mask & NET_MASK_WRITE) R = h->handle_output_timeout(ev.fd);
    else R = h->handle_exception_timeout(ev.fd);
    if (trace)
      ConsolePrintf("thread:%d, object:%p,class:%s handle any timeout end,fd:%d,mask:%x,timeout:%lld\n", netTid(),
                    (void*)h, cls, ev.fd, ev.mask, (long long)ev.timeout);
  } else {
    if (trace)
      ConsolePrintf("thread:%d, object:%p, class:%s handle sock event begin,fd:%d,revents:%x,timeout:%lld\n",
                    netTid(), (void*)h, cls, ev.fd, ev.revents, (long long)ev.timeout);
    R = 0;
    std::vector<AfterEventJob> jobs;
    t_afterEvent = &jobs;
    if (ev.revents & NET_EV_EXCEPT) {
      R = h->handle_exception(ev.fd);
    } else {
      if (ev.revents & NET_EV_READ) R = h->handle_input(ev.fd);
      if (ev.revents & NET_EV_WRITE) R = h->handle_output(ev.fd);
    }
    t_afterEvent = nullptr;
    for (const AfterEventJob& j : jobs) j.job(j.argument);
    if (trace)
      ConsolePrintf("thread:%d, object:%p, class:%s handle sock event end,fd:%d,revents:%x,timeout:%lld\n", netTid(),
                    (void*)h, cls, ev.fd, ev.revents, (long long)ev.timeout);
  }

  // Re-arm. The handler may be closed and deleted as soon as it is no longer
  // marked as processing, so only its id is used from here on.
  int id = h->GetID();
  h->SetProcessState(false);
  if (trace) {
    int64_t end = nowUs();
    ConsolePrintf(
        "thread:%d handle_netevent end at time %jd, the loop using:%jd microsecond, object:%p, class:%s, fd:%d, "
        "mask:%x\n",
        netTid(), (intmax_t)end, (intmax_t)(end - begin), (void*)h, cls, ev.fd,
        ev.revents == NET_EV_TIMEOUT ? ev.mask : (ev.revents & NET_EV_READ ? 1 : 0) | (ev.revents & NET_EV_WRITE ? 2 : 0));
  }

  Entry* a = t->Find(ev.fd);
  if (a == nullptr) return 0;
  net_event& x = a->ev;
  if (x.handler_id != id) {
    a->mutex.leave();
    return 0;
  }
  if (ev.fd < 0) {
    if (R < 0) {
      a->mutex.leave();
      if (unregister(id, ev.fd) == 0) releaseId(ev.fd);
      return 0;
    }
    if (R > 0) {
      x.want |= NET_MASK_TIMER;
      x.timeout = R;
    } else if (x.timeout > 0) {
      x.want |= NET_MASK_TIMER;
    }
  } else {
    if (R < 0) {
      x.want &= ~NET_MASK_TIMER;
      x.timeout = 0;
    } else if (R > 0) {
      if (x.want != 0) {
        x.want |= NET_MASK_TIMER;
        x.timeout = R;
      }
    } else if (x.want != 0 && x.timeout > 0) {
      x.want |= NET_MASK_TIMER;
    }
    if (!(x.want & (NET_MASK_READ | NET_MASK_WRITE))) {
      x.want &= ~NET_MASK_TIMER;
      x.timeout = 0;
    }
  }
  x.mask = x.want;
  x.last = nowUs();
  if (x.mask & NET_MASK_TIMER) t->ScheduleTimer(a, x.last + x.timeout);
  bool wake = false;
  if (ev.fd >= 0 && (x.mask & (NET_MASK_READ | NET_MASK_WRITE | NET_MASK_EXCEPT))) {
    t->AddFDs(x);
    wake = true;
  }
  bool reset = false;
  if ((x.mask & NET_MASK_TIMER) && x.timeout > 0) {
    int64_t r = UpdateTimeout(x.last, x.timeout, 3, 0, 2);
    if (r == -1) reset = true;
    else if (r == x.timeout) wake = true;
  }
  a->mutex.leave();
  if (reset) ResetTimers();
  if (wake) WakeUp();
  return 0;
}

void CNetThread::DeliverFileMessage() {
  NetMsg m;
  if (FileMessageList().Pop(m) == 0) return;
  CNetHandler* h = nullptr;
  {
    Infra::CGuard g(g_pool->handlersMutex);
    auto it = g_pool->handlers.find(m.to);
    if (it != g_pool->handlers.end()) {
      h = it->second;
      h->SetProcessState(true);
    }
  }
  if (h) {
    h->handle_message(m.from, m.msg, m.attach);
    h->SetProcessState(false);
  }
}

void CNetThread::ForgetClosing(CNetHandler* h, int id) {
  if (g_pool == nullptr) return;
  Infra::CGuard g(g_pool->handlersMutex);
  auto it = g_pool->closing.find(id);
  if (it != g_pool->closing.end() && it->second == h) g_pool->closing.erase(it);
}

bool CNetThread::HandlerBusy(CNetHandler* h) {
  if (g_pool == nullptr) return h->countedCalls() > 0;
  const int id = h->GetID();
  Infra::CGuard g(g_pool->handlersMutex);
  // Its close call is not counted as processing; it runs on.
  if (g_pool->inClose.count(id) != 0) return true;
  if (h->countedCalls() > 0) return true;
  // Idle: a close call that has not started never will, so that the owner
  // may delete the handler on this answer. (A deleting destructor comes too
  // late to cancel it: the derived parts are gone by then.)
  auto it = g_pool->closing.find(id);
  if (it != g_pool->closing.end() && it->second == h) g_pool->closing.erase(it);
  return false;
}

}  // namespace NetFramework
}  // namespace Zolva
