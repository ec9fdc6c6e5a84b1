#include "netframework/NList.h"

#include <utility>

#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

namespace {
short pollEvents(int mask) {
  short ev = 0;
  if (mask & NET_MASK_READ) ev |= POLLIN;
  if (mask & NET_MASK_WRITE) ev |= POLLOUT;
  if (mask & NET_MASK_EXCEPT) ev |= POLLPRI;
  return ev;
}
}  // namespace

int CNList::BucketOf(int key) {
  // Descriptors are small consecutive numbers; ids are multiples of 256 plus a
  // generation byte, so consecutive fresh ids fall into consecutive buckets.
  if (key >= 0) return key % kBuckets;
  return static_cast<int>((-static_cast<int64_t>(key)) / 256 % kBuckets);
}

CNList::CNList(int tokenId, CPollSet* pollSet) : m_pollSet(pollSet != nullptr ? pollSet : CPollSet::Create()) {
  Entry* t = AllocEntry();
  t->key = tokenId;
  t->alive = 1;
  t->ev = net_event{};
  t->ev.fd = tokenId;
  t->ev.revents = 1;
  PushEvent(t);
}

CNList::~CNList() {
  // Only tests destroy a table; entries are otherwise recycled, never freed.
  for (Entry* e : m_all) delete e;
  delete m_pollSet;
}

CNList::Entry* CNList::AllocEntry() {
  {
    Infra::CGuard g(m_freeMutex);
    if (m_freeHead) {
      Entry* e = m_freeHead;
      m_freeHead = e->bnext;
      --m_freeCount;
      e->bnext = e->bprev = e->rnext = e->rprev = nullptr;
      e->alive = 0;
      e->ev = net_event{};
      return e;
    }
  }
  Entry* e = new Entry();
  Infra::CGuard g(m_freeMutex);
  m_all.push_back(e);
  return e;
}

void CNList::FreeEntry(Entry* e) {
  e->alive = 0;
  e->bprev = e->rnext = e->rprev = nullptr;
  Infra::CGuard g(m_freeMutex);
  e->bnext = m_freeHead;
  m_freeHead = e;
  ++m_freeCount;
}

int CNList::FreeCount() {
  Infra::CGuard g(m_freeMutex);
  return m_freeCount;
}

int CNList::EntryCount() {
  Infra::CGuard g(m_freeMutex);
  return static_cast<int>(m_all.size()) - m_freeCount;
}

void CNList::Insert(Entry* e, const net_event& ev) {
  const int fd = ev.fd;
  Bucket& b = m_buckets[BucketOf(fd)];
  // Filled and linked under its lock, which is held until the entry is
  // complete: a lookup that finds it waits for the rest of the registration,
  // and whoever met the entry in an earlier life finds no field half written.
  b.mutex.enter();
  e->mutex.enter();
  e->key = fd;
  e->alive = 1;
  e->ev = ev;
  e->rnext = e->rprev = nullptr;
  e->bnext = nullptr;
  e->bprev = b.tail;
  if (b.tail) b.tail->bnext = e;
  else b.head = e;
  b.tail = e;
  b.mutex.leave();
  if (fd >= 0) {
    {
      Infra::CGuard g(m_fdMutex);
      ++m_sockets;
    }
    AddFDs(e->ev);
  }
  indexEntry(e);
  if (e->ev.mask & NET_MASK_TIMER) ScheduleTimer(e, e->ev.last + e->ev.timeout);
  e->mutex.leave();
}

void CNList::indexEntry(Entry* e) {
  if (e->ev.handler_id == 0) return;
  Infra::CGuard g(m_handlerMutex);
  m_handlerKeys[e->ev.handler_id].push_back(e->key);
  e->indexedHandler = e->ev.handler_id;
}

void CNList::unindexEntry(Entry* e) {
  if (e->indexedHandler == 0) return;
  Infra::CGuard g(m_handlerMutex);
  auto it = m_handlerKeys.find(e->indexedHandler);
  if (it != m_handlerKeys.end()) {
    std::vector<int>& keys = it->second;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == e->key) {
        keys[i] = keys.back();
        keys.pop_back();
        break;
      }
    }
    if (keys.empty()) m_handlerKeys.erase(it);
  }
  e->indexedHandler = 0;
}

void CNList::KeysOf(int handlerId, std::vector<int>& out) {
  out.clear();
  Infra::CGuard g(m_handlerMutex);
  auto it = m_handlerKeys.find(handlerId);
  if (it != m_handlerKeys.end()) out = it->second;
}

bool CNList::timerHeld(Entry* e) {
  Infra::CGuard g(m_timerMutex);
  return e->timerHolds > 0;
}

void CNList::reclaim(Bucket& b, Entry* e) {
  // A dead entry still in the ready queue, or held by the poller from its due
  // timers, is freed by that holder as it lets go (Leave): it looks at the
  // entry after this one.
  if (e->ev.revents != 0 || timerHeld(e)) {
    e->mutex.leave();
    return;
  }
  if (e->bprev) e->bprev->bnext = e->bnext;
  else b.head = e->bnext;
  if (e->bnext) e->bnext->bprev = e->bprev;
  else b.tail = e->bprev;
  e->mutex.leave();
  FreeEntry(e);
}

void CNList::Leave(Entry* e) {
  const bool dead = !e->alive;
  const int key = e->key;
  e->mutex.leave();
  if (dead) Reclaim(e, key);
}

void CNList::Reclaim(Entry* e, int key) {
  // Only the pointer is compared until the entry is found linked: it may be
  // on the free list or in another bucket by now. A dead and unheld entry
  // found here is garbage, whichever registration it served last.
  Bucket& b = m_buckets[BucketOf(key)];
  Infra::CGuard g(b.mutex);
  for (Entry* x = b.head; x; x = x->bnext) {
    if (x != e) continue;
    e->mutex.enter();
    if (e->alive) e->mutex.leave();
    else reclaim(b, e);
    return;
  }
}

CNList::Entry* CNList::Find(int key) {
  Bucket& b = m_buckets[BucketOf(key)];
  Infra::CGuard g(b.mutex);
  for (Entry* e = b.head; e;) {
    Entry* next = e->bnext;
    if (e->key == key) {
      e->mutex.enter();
      if (e->alive) return e;
      reclaim(b, e);
    }
    e = next;
  }
  return nullptr;
}

CNList::Entry* CNList::scanBucket(Cursor& c, Entry* from) {
  // Called with bucket c.bucket locked; returns a live entry locked (bucket
  // kept) or moves on to the following buckets.
  for (;;) {
    Bucket& b = m_buckets[c.bucket];
    for (Entry* e = from; e;) {
      Entry* next = e->bnext;
      e->mutex.enter();
      if (e->alive) {
        c.entry = e;
        return e;
      }
      reclaim(b, e);
      e = next;
    }
    b.mutex.leave();
    if (++c.bucket >= kBuckets) {
      c.bucket = -1;
      c.entry = nullptr;
      return nullptr;
    }
    m_buckets[c.bucket].mutex.enter();
    from = m_buckets[c.bucket].head;
  }
}

CNList::Entry* CNList::First(Cursor& c) {
  c.bucket = 0;
  c.entry = nullptr;
  m_buckets[0].mutex.enter();
  return scanBucket(c, m_buckets[0].head);
}

CNList::Entry* CNList::Next(Cursor& c) {
  if (c.bucket < 0 || c.entry == nullptr) return nullptr;
  // The bucket stayed locked, so the previous entry is still linked.
  return scanBucket(c, c.entry->bnext);
}

void CNList::Kill(Entry* e) {
  if (!e->alive) return;
  e->alive = 0;
  unindexEntry(e);
  CancelTimer(e);
  if (e->ev.fd >= 0) {
    DelFDs(e->ev);
    Infra::CGuard g(m_fdMutex);
    --m_sockets;
  }
}

int CNList::SocketCount() {
  Infra::CGuard g(m_fdMutex);
  return m_sockets;
}

void CNList::AddFDs(net_event& ev) {
  short want = pollEvents(ev.mask);
  Infra::CGuard g(m_fdMutex);
  ev.in_set = 1;
  ev.armed_gen = ++m_fdGen;
  if (want == 0 || ev.fd < 0) return;
  auto it = m_pollIndex.find(ev.fd);
  if (it != m_pollIndex.end()) {
    if ((it->second | want) == it->second) return;
    it->second |= want;
    m_pollSet->Set(ev.fd, it->second);
    return;
  }
  m_pollIndex.emplace(ev.fd, want);
  m_pollSet->Set(ev.fd, want);
}

void CNList::DelFDs(net_event& ev) {
  if (ev.in_set == 0) return;
  Infra::CGuard g(m_fdMutex);
  if (m_pollIndex.erase(ev.fd) != 0) m_pollSet->Remove(ev.fd);
  ev.in_set = 0;
}

void CNList::ResetFDs(net_event& ev) {
  DelFDs(ev);
  AddFDs(ev);
}

uint64_t CNList::CopyFDs(std::vector<pollfd>& out) {
  Infra::CGuard g(m_fdMutex);
  m_pollSet->Snapshot(out);
  return m_fdGen;
}

int CNList::WaitFDs(int ms, std::vector<pollfd>& ready, uint64_t* snapshot) {
  {
    Infra::CGuard g(m_fdMutex);
    *snapshot = m_fdGen;
  }
  return m_pollSet->Wait(ms, ready);
}

void CNList::heapSwap(size_t a, size_t b) {
  std::swap(m_timers[a], m_timers[b]);
  m_timers[a].entry->heapIndex = static_cast<int>(a);
  m_timers[b].entry->heapIndex = static_cast<int>(b);
}

void CNList::heapUp(size_t i) {
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (m_timers[parent].due <= m_timers[i].due) break;
    heapSwap(i, parent);
    i = parent;
  }
}

void CNList::heapDown(size_t i) {
  for (;;) {
    size_t least = i;
    size_t l = 2 * i + 1, r = l + 1;
    if (l < m_timers.size() && m_timers[l].due < m_timers[least].due) least = l;
    if (r < m_timers.size() && m_timers[r].due < m_timers[least].due) least = r;
    if (least == i) return;
    heapSwap(i, least);
    i = least;
  }
}

void CNList::heapRemove(size_t i) {
  m_timers[i].entry->heapIndex = -1;
  size_t last = m_timers.size() - 1;
  if (i != last) {
    m_timers[i] = m_timers[last];
    m_timers[i].entry->heapIndex = static_cast<int>(i);
  }
  m_timers.pop_back();
  if (i < m_timers.size()) {
    Entry* moved = m_timers[i].entry;
    heapUp(i);
    heapDown(static_cast<size_t>(moved->heapIndex));
  }
}

void CNList::ScheduleTimer(Entry* e, int64_t due) {
  Infra::CGuard g(m_timerMutex);
  if (e->heapIndex >= 0) {
    size_t i = static_cast<size_t>(e->heapIndex);
    m_timers[i].due = due;
    heapUp(i);
    heapDown(static_cast<size_t>(e->heapIndex));
    return;
  }
  e->heapIndex = static_cast<int>(m_timers.size());
  m_timers.push_back(TimerNode{due, e});
  heapUp(m_timers.size() - 1);
}

void CNList::CancelTimer(Entry* e) {
  Infra::CGuard g(m_timerMutex);
  if (e->heapIndex >= 0) heapRemove(static_cast<size_t>(e->heapIndex));
}

void CNList::PopTimers(int64_t until, std::vector<Entry*>& out) {
  out.clear();
  Infra::CGuard g(m_timerMutex);
  while (!m_timers.empty() && m_timers[0].due <= until) {
    Entry* e = m_timers[0].entry;
    ++e->timerHolds;
    out.push_back(e);
    heapRemove(0);
  }
}

void CNList::ReleaseTimer(Entry* e) {
  Infra::CGuard g(m_timerMutex);
  --e->timerHolds;
}

bool CNList::NextTimer(int64_t& due) {
  Infra::CGuard g(m_timerMutex);
  if (m_timers.empty()) return false;
  due = m_timers[0].due;
  return true;
}

void CNList::PushEvent(Entry* e) {
  {
    Infra::CGuard g(m_readyMutex);
    e->rnext = nullptr;
    e->rprev = m_readyTail;
    if (m_readyTail) m_readyTail->rnext = e;
    else m_readyHead = e;
    m_readyTail = e;
    ++m_readyCount;
  }
  m_readySem.Post();
}

CNList::Entry* CNList::unlinkHead() {
  Entry* e = m_readyHead;
  m_readyHead = e->rnext;
  if (m_readyHead) m_readyHead->rprev = nullptr;
  else m_readyTail = nullptr;
  e->rnext = e->rprev = nullptr;
  --m_readyCount;
  return e;
}

CNList::Entry* CNList::lockPopped(Entry* e) {
  // Out of the queue but still marked queued (revents), so nobody frees or
  // queues it meanwhile; its lock is taken without the queue's.
  e->mutex.enter();
  if (e->alive) return e;
  e->ev.revents = 0;
  Leave(e);
  return nullptr;
}

CNList::Entry* CNList::PopEvent() {
  ++m_waiting;
  m_readySem.Wait();
  --m_waiting;
  Entry* e;
  {
    Infra::CGuard g(m_readyMutex);
    if (m_readyHead == nullptr) {
      NF_LOG_OBJ(NetLogError, "%s : sem_wait error unexpected!!\n", __func__);
      return nullptr;
    }
    e = unlinkHead();
  }
  return lockPopped(e);
}

CNList::Entry* CNList::TryPopEvent() {
  Entry* e;
  {
    Infra::CGuard g(m_readyMutex);
    if (m_readyHead == nullptr) return nullptr;
    e = unlinkHead();
  }
  m_readySem.Wait();  // keep the count in step; a count exists for every queued entry
  return lockPopped(e);
}

bool CNList::HasReady() {
  Infra::CGuard g(m_readyMutex);
  return m_readyHead != nullptr;
}

bool CNList::ReadyIsCovered() {
  Infra::CGuard g(m_readyMutex);
  return m_readyCount <= m_waiting.load();
}

void CNList::PushClose(Entry* e) {
  e->key = e->ev.fd;
  e->alive = 1;
  e->bnext = e->bprev = e->rnext = e->rprev = nullptr;
  Infra::CGuard g(m_closeMutex);
  if (m_closeTail) m_closeTail->bnext = e;
  else m_closeHead = e;
  m_closeTail = e;
  ++m_closeCount;
}

CNList::Entry* CNList::PopClose() {
  Infra::CGuard g(m_closeMutex);
  Entry* e = m_closeHead;
  if (e == nullptr) return nullptr;
  m_closeHead = e->bnext;
  if (m_closeHead == nullptr) m_closeTail = nullptr;
  e->bnext = nullptr;
  --m_closeCount;
  return e;
}

int CNList::CloseCount() {
  Infra::CGuard g(m_closeMutex);
  return m_closeCount;
}

}  // namespace NetFramework
}  // namespace Zolva
