#include "netframework/MediaRecvHandler.h"

#include <sched.h>

#include <typeinfo>

#include "infra/infra3/Thread.h"
#include "infra/infra3/Ticks.h"
#include "netframework/ConsoleOutput.h"
#include "netframework/FuncBox.h"
#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

namespace {
Infra::CMutex& g_poolMutex = *new Infra::CMutex;
std::vector<CMediaRecvHandler*>* g_pools = new std::vector<CMediaRecvHandler*>[2];

int64_t nowUs() { return static_cast<int64_t>(Infra::getCurrentMicroSecond()); }

// Pins the calling thread to one processor; `before` receives the set it
// had, for unpin.
bool pinTo(unsigned cpu, cpu_set_t& before) {
  const bool saved = sched_getaffinity(0, sizeof before, &before) == 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu % CPU_SETSIZE, &set);
  // A processor that does not exist is refused; the thread then runs unpinned.
  sched_setaffinity(0, sizeof set, &set);
  return saved;
}

// The pool thread goes back to the processors it had (those the process
// was started on), not to every processor.
void unpin(bool saved, const cpu_set_t& before) {
  if (saved) sched_setaffinity(0, sizeof before, &before);
}
}  // namespace

void CMediaRecvHandler::CreatePool(unsigned m) {
  Infra::CGuard g(g_poolMutex);
  if (g_pools[0].empty())
    for (unsigned i = 0; i < m; ++i) g_pools[0].push_back(new CMediaRecvHandler(i, 0, m, kDefaultPeriodUs));
  if (g_pools[1].empty())
    for (unsigned i = 0; i < m; ++i) g_pools[1].push_back(new CMediaRecvHandler(i, 2, m, 40000));
}

CMediaRecvHandler* CMediaRecvHandler::PoolHandler(int pool, unsigned index) {
  Infra::CGuard g(g_poolMutex);
  if (pool < 0 || pool > 1 || index >= g_pools[pool].size()) return nullptr;
  return g_pools[pool][index];
}

unsigned CMediaRecvHandler::PoolCount(int pool) {
  Infra::CGuard g(g_poolMutex);
  return (pool < 0 || pool > 1) ? 0 : static_cast<unsigned>(g_pools[pool].size());
}

CMediaRecvHandler::CMediaRecvHandler(unsigned index, int kind, unsigned count, int periodUs)
    : m_base(0),
      m_index(index),
      m_kind(kind),
      m_count(count ? count : 1),
      m_cycle(0),
      m_period(periodUs > 0 ? periodUs : kDefaultPeriodUs),
      m_first(nullptr),
      m_last(nullptr),
      m_number(0) {}

CMediaRecvHandler::~CMediaRecvHandler() {
  Infra::CGuard g(m_listMutex);
  while (m_first) removeLocked(nullptr, m_first);
  NF_ASSERT(m_number == 0);
}

int CMediaRecvHandler::handle_close(CNetHandler*) {
  delete this;
  return 0;
}

void CMediaRecvHandler::AttachReceiver(CMediaStreamReceiver* r) {
  if (r == nullptr) return;
  Infra::CGuard g(m_listMutex);
  r->m_next = nullptr;
  if (m_last) m_last->m_next = r;
  else m_first = r;
  m_last = r;
  ++m_number;
}

int CMediaRecvHandler::Number() {
  Infra::CGuard g(m_listMutex);
  return m_number;
}

void CMediaRecvHandler::removeLocked(CMediaStreamReceiver* prev, CMediaStreamReceiver* r) {
  if (prev) prev->m_next = r->m_next;
  else m_first = r->m_next;
  if (m_last == r) m_last = prev;
  if (r->m_notifyId != 0) r->Notify(r->m_notifyId, MEDIA_RECV_MSG_REMOVED, 0);
  r->Close();
  --m_number;
}

void CMediaRecvHandler::Realign(int64_t now) {
  m_base = static_cast<int64_t>(m_index) * m_period / static_cast<int64_t>(m_count) + (now / 100000) * 100000;
}

int CMediaRecvHandler::handle_message(int, int, int) {
  {
    Infra::CGuard g(m_listMutex);
    // Nothing to receive from: the loop has no work, and ending the process
    // over a stray message would be far worse.
    if (m_number < 1) return 0;
  }
  cpu_set_t before;
  const bool saved = pinTo(m_index % m_count, before);
  m_cycle = 0;
  for (;;) {
    ++m_cycle;
    int number;
    {
      Infra::CGuard g(m_listMutex);
      while (m_first && m_first->GetState() == CMediaStreamReceiver::STATE_REMOVE) removeLocked(nullptr, m_first);
      if (m_first == nullptr) m_last = nullptr;
      number = m_number;
    }
    if (number == 0) break;
    for (CMediaStreamReceiver* r = m_first; r;) {
      {
        Infra::CGuard g(m_listMutex);
        while (r->m_next && r->m_next->GetState() == CMediaStreamReceiver::STATE_REMOVE) removeLocked(r, r->m_next);
      }
      if (r->GetState() == CMediaStreamReceiver::STATE_ACTIVE) r->do_receive();
      Infra::CGuard g(m_listMutex);
      r = r->m_next;
    }
    int64_t now = nowUs();
    int64_t P = m_period;
    int64_t wait = m_base + (m_cycle + 1) * P - now;
    if (wait < 0 || wait > 20 * P) {
      Realign(now);
      if (m_kind == 2) {
        m_cycle = 1;
        continue;
      }
      m_cycle = 0;
      wait = P;
    }
    if (wait >= 1000) Infra::CThread::sleep(static_cast<int>(wait / 1000));
  }
  unpin(saved, before);
  return 0;
}

CMediaStreamReceiver::CMediaStreamReceiver()
    : m_notifyId(0),
      m_mode(0),
      m_firstPos(-1),
      m_start(0),
      m_elapsed(0),
      m_offset(0),
      m_budget(0),
      m_scale(1.0f),
      m_next(nullptr),
      m_state(STATE_ATTACHED) {}

CMediaStreamReceiver::~CMediaStreamReceiver() = default;

int CMediaStreamReceiver::handle_close(CNetHandler*) {
  delete this;
  return 0;
}

int CMediaStreamReceiver::receive_mode0() { return 0; }
int64_t CMediaStreamReceiver::receive_mode1() { return 0; }
int CMediaStreamReceiver::receive_mode2() { return 0; }

void CMediaStreamReceiver::SetState(int state) {
  Infra::CGuard g(m_mutex);
  m_state = state;
}

int CMediaStreamReceiver::GetState() {
  Infra::CGuard g(m_mutex);
  return m_state;
}

int64_t CMediaStreamReceiver::do_receive() {
  if (g_mediaReceiverPrint)
    ConsolePrintf("%s, object:%p, class:%s handle_stream_input begin at %ju us\n", __func__, (void*)this,
                  typeid(*this).name(), (uintmax_t)nowUs());
  int64_t result = 0;
  if (m_mode == 2) {
    result = receive_mode2();
  } else if (m_mode == 0) {
    result = receive_mode0();
  } else if (m_mode == 1) {
    const int64_t P = CMediaRecvHandler::kDefaultPeriodUs;
    for (int reads = 0; reads < 8; ++reads) {
      if (--m_budget > 0) break;
      int64_t v = receive_mode1();
      int64_t now = nowUs();
      Infra::CGuard g(m_mutex);
      if (v > 0 && m_state == STATE_ACTIVE) {
        float scale = m_scale > 0 ? m_scale : 1.0f;
        int64_t t = static_cast<int64_t>(static_cast<double>(v) / scale);
        if (m_firstPos == -1) {
          m_firstPos = t;
          m_start = now;
        }
        m_elapsed = now + m_offset - m_start;
        int64_t b = (P + t - m_elapsed - m_firstPos) / P;
        m_budget = static_cast<int>(b);
        result = 0;
        if (m_budget > 0) break;
      } else {
        result = v;
        break;
      }
    }
  }
  if (result < 0 && m_notifyId != 0) {
    NF_LOG_OBJ(NetLogWarn, "MediaStreamReceiver do_receive socket exception!\n");
    Notify(m_notifyId, MEDIA_RECV_MSG_EXCEPTION, 0);
  }
  if (g_mediaReceiverPrint)
    ConsolePrintf("%s, object:%p, class:%s handle_stream_input end at %ju us\n", __func__, (void*)this,
                  typeid(*this).name(), (uintmax_t)nowUs());
  return result;
}

}  // namespace NetFramework
}  // namespace Zolva
