// The reactor's registration table: registrations of sockets, timers, pipes
// and close requests, the descriptor set the poller waits on (an epoll set,
// or poll(2) over a table), the timers by due time, the registrations of
// each handler, the ready queue between the poller and the other pool
// threads, the close queue and a free list of recycled entries. One per
// process (owned by CNetThread); internal to the network framework. What a
// poll cycle costs follows what is ready and due, not what is registered.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "netframework/PollSet.h"

namespace Zolva {
namespace NetFramework {

class CNetHandler;

// Ready bits of net_event::revents.
enum {
  NET_EV_READ = 1,
  NET_EV_WRITE = 4,
  NET_EV_EXCEPT = 8,
  NET_EV_TIMEOUT = 0x1000,
};

// Bits of net_event::mask and net_event::want.
enum {
  NET_MASK_READ = 1,
  NET_MASK_WRITE = 2,
  NET_MASK_EXCEPT = 4,
  NET_MASK_TIMER = 8,
  NET_MASK_BUSY = 0x10,   // queued or being dispatched; out of the poll set
  NET_MASK_CLOSE = 0x20,  // a close request
};

// Registration record of one socket, timer, pipe or close request.
struct net_event {
  int fd;             // descriptor (>= 0) or id (< 0)
  uint8_t in_set;     // 1 while the descriptor stands in the poll set
  uint16_t revents;   // ready bits while queued, else 0
  int mask;           // armed bits
  int want;           // wanted bits, copied to mask when re-armed
  int64_t last;       // µs of the last arming
  int64_t timeout;    // µs; timer interval or inactivity timeout, 0 for none
  CNetHandler* handler;
  int handler_id;
  // Poll-set generation at which the descriptor was last entered; results of
  // a poll whose set was copied before that belong to an earlier holder of
  // the same descriptor number (or to this one's earlier interest).
  uint64_t armed_gen;
};

// The framework's counting semaphore.
class CNetSemaphore {
 public:
  explicit CNetSemaphore(int initial = 0) : m_sem(initial) {}
  int Wait() { return m_sem.pend(); }
  int Post() { return m_sem.post(); }

 private:
  Infra::CSemaphore m_sem;
};

class CNList {
 public:
  // Descriptors watched at once; a registration beyond this is refused.
  static constexpr int kMaxSockets = 16384;
  static constexpr int kBuckets = 1024;

  struct Entry {
    int key = 0;
    Infra::CMutex mutex;
    uint8_t alive = 0;
    net_event ev{};
    Entry* bnext = nullptr;
    Entry* bprev = nullptr;
    Entry* rnext = nullptr;
    Entry* rprev = nullptr;
    // Place in the timer heap (-1: none); under the heap's lock.
    int heapIndex = -1;
    // Taken as due by PopTimers and not yet let go (ReleaseTimer); under the
    // heap's lock. The poller looks at such an entry after the heap's lock is
    // left, so it is not reclaimed meanwhile: what it finds there is still
    // the registration that was due, never a later one of the same entry.
    int timerHolds = 0;
    // Handler whose registration list holds the key (0: none); under the
    // handler index's lock.
    int indexedHandler = 0;
  };

  // Cursor of a walk: the bucket kept locked and the last entry returned.
  struct Cursor {
    int bucket = -1;
    Entry* entry = nullptr;
  };

  // Builds everything empty and queues the poll token as the first ready
  // entry; `pollSet` (null: CPollSet::Create()) is owned from then on.
  explicit CNList(int tokenId, CPollSet* pollSet = nullptr);
  ~CNList();
  CNList(const CNList&) = delete;
  CNList& operator=(const CNList&) = delete;

  Entry* AllocEntry();
  void FreeEntry(Entry* e);
  // Fills a new entry (from AllocEntry) with ev, keyed by ev.fd, and enters
  // it in its bucket and, for a descriptor, in the poll set; counts the
  // descriptor. Every field is written under the entry's lock.
  void Insert(Entry* e, const net_event& ev);
  // The live entry of key, locked; null when none.
  Entry* Find(int key);
  // Walk over all live entries, each returned locked; the caller releases
  // each before asking for the next and walks to the end.
  Entry* First(Cursor& c);
  Entry* Next(Cursor& c);
  // Marks a locked live entry dead: out of the poll set, no longer counted.
  // Its killer lets go of it with Leave.
  void Kill(Entry* e);
  // Unlocks an entry from Find (or PopEvent); a dead one is reclaimed then,
  // unless the ready queue or the poller's due timers still hold it, whose
  // holder reclaims it as it lets go. Nothing else would: no lookup meets a
  // dead timer's key again (a reused id has another generation byte). The
  // caller holds no other entry (the poll token aside) and no bucket.
  void Leave(Entry* e);
  // Frees e, let go of while dead, if it is still linked in the bucket of
  // `key` (the key it had) and, under its lock, dead and unheld. Another
  // holder may have freed it meanwhile and a new registration taken it: a
  // live one is left alone, and in another bucket it is not even met.
  void Reclaim(Entry* e, int key);

  void AddFDs(net_event& ev);
  void DelFDs(net_event& ev);
  void ResetFDs(net_event& ev);
  // Copies the poll set; returns its generation (see net_event::armed_gen).
  uint64_t CopyFDs(std::vector<pollfd>& out);
  // Waits on the poll set; `ready` gets the ready descriptors. *snapshot is
  // the set's generation when the wait began. The count, or -1.
  int WaitFDs(int ms, std::vector<pollfd>& ready, uint64_t* snapshot);

  // Timers by due time (µs). A locked live entry is (re)scheduled; one
  // popped is only a candidate: its owner checks it under its lock.
  void ScheduleTimer(Entry* e, int64_t due);
  void CancelTimer(Entry* e);
  // Takes every entry due at or before `until`, earliest first; each stays
  // held (not reclaimed, so not reused) until ReleaseTimer.
  void PopTimers(int64_t until, std::vector<Entry*>& out);
  // Lets go of an entry taken by PopTimers, once its holder (with the entry
  // locked) is done with it.
  void ReleaseTimer(Entry* e);
  // The earliest due time; false when no timer waits.
  bool NextTimer(int64_t& due);

  // The keys of a handler's live registrations.
  void KeysOf(int handlerId, std::vector<int>& out);

  void PushEvent(Entry* e);
  // Blocks until an entry is queued; a live one comes back locked, a dead one
  // gives null.
  Entry* PopEvent();
  // Non-blocking pop for tests and shutdown paths; null when nothing waits.
  Entry* TryPopEvent();

  // True while entries wait in the ready queue.
  bool HasReady();
  // True when every queued entry will be taken by a thread already waiting
  // in PopEvent (none queued included): the poller may then go on polling
  // instead of queueing its token behind them.
  bool ReadyIsCovered();

  void PushClose(Entry* e);
  Entry* PopClose();
  int CloseCount();

  int SocketCount();
  int FreeCount();
  // Entries out of the free list: registrations live or dead, close
  // requests, the poll token.
  int EntryCount();
  static int BucketOf(int key);

 private:
  struct Bucket {
    Infra::CMutex mutex;
    Entry* head = nullptr;
    Entry* tail = nullptr;
  };

  struct TimerNode {
    int64_t due;
    Entry* entry;
  };

  // Under m_readyMutex: takes the head out of the queue.
  Entry* unlinkHead();
  // Locks an entry just taken from the queue; null (and the entry no longer
  // marked queued) when it died while queued.
  Entry* lockPopped(Entry* e);
  void reclaim(Bucket& b, Entry* e);
  bool timerHeld(Entry* e);
  Entry* scanBucket(Cursor& c, Entry* from);
  // Under m_timerMutex.
  void heapSwap(size_t a, size_t b);
  void heapUp(size_t i);
  void heapDown(size_t i);
  void heapRemove(size_t i);
  // Under the entry's lock.
  void indexEntry(Entry* e);
  void unindexEntry(Entry* e);

  // Lock order of the reactor (these locks and those of CNetThread's pool and
  // CNetHandler), outer first; a lock is only taken while holding locks
  // listed before it:
  //   handler state -> registration -> poll token -> bucket -> entry
  //     -> handler table -> handler processing
  // and each of fd set, timer heap, handler index, ready queue, close queue,
  // free list, message queue, id pool, timeout and wake is a leaf. The entry
  // taken from the ready queue is locked only after the queue's lock is left
  // (an entry is pushed with its lock held). Two entries are never held at
  // once, except the poll token, which its holder keeps through its cycles.
  Infra::CMutex m_fdMutex;
  CPollSet* m_pollSet;
  // Interest of each descriptor in the set.
  std::unordered_map<int, short> m_pollIndex;
  uint64_t m_fdGen = 0;
  int m_sockets = 0;

  Infra::CMutex m_timerMutex;
  std::vector<TimerNode> m_timers;

  Infra::CMutex m_handlerMutex;
  std::unordered_map<int, std::vector<int>> m_handlerKeys;

  Bucket m_buckets[kBuckets];

  Infra::CMutex m_readyMutex;
  Entry* m_readyHead = nullptr;
  Entry* m_readyTail = nullptr;
  int m_readyCount = 0;
  // Threads inside PopEvent's wait.
  std::atomic<int> m_waiting{0};
  CNetSemaphore m_readySem;

  Infra::CMutex m_closeMutex;
  Entry* m_closeHead = nullptr;
  Entry* m_closeTail = nullptr;
  int m_closeCount = 0;

  Infra::CMutex m_freeMutex;
  Entry* m_freeHead = nullptr;
  int m_freeCount = 0;
  std::vector<Entry*> m_all;
};

}  // namespace NetFramework
}  // namespace Zolva
