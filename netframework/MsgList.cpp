#include "netframework/MsgList.h"

namespace Zolva {
namespace NetFramework {

CMsgList::CMsgList() : m_count(0), m_nodes(0), m_read(nullptr), m_write(nullptr), m_queued(false) {}

CMsgList::~CMsgList() {
  if (m_read == nullptr) return;
  Node* start = m_read;
  start->prev->next = nullptr;
  for (Node* n = start; n;) {
    Node* next = n->next;
    delete n;
    n = next;
  }
}

void CMsgList::grow() {
  Node* n = new Node{NetMsg{0, 0, 0, 0}, nullptr, nullptr};
  ++m_nodes;
  if (m_read == nullptr) {
    n->next = n->prev = n;
    m_read = m_write = n;
    return;
  }
  // The ring is full: the new node goes right after the newest message.
  n->prev = m_write;
  n->next = m_write->next;
  m_write->next->prev = n;
  m_write->next = n;
}

int CMsgList::Push(const NetMsg& m) {
  Infra::CGuard g(m_mutex);
  if (m_count == m_nodes) grow();
  m_write = (m_count == 0) ? m_read : m_write->next;
  m_write->m = m;
  return ++m_count;
}

int CMsgList::Pop(NetMsg& out) {
  Infra::CGuard g(m_mutex);
  if (m_count == 0) {
    out = NetMsg{0, 0, 0, 0};
    return 0;
  }
  out = m_read->m;
  m_read->m = NetMsg{0, 0, 0, 0};
  m_read = m_read->next;
  return m_count--;
}

int CMsgList::RemoveTo(int id) {
  Infra::CGuard g(m_mutex);
  // Survivors move up towards the read node in their order; the freed nodes
  // stay in the ring behind them.
  Node* src = m_read;
  Node* dst = m_read;
  Node* last = nullptr;
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    NetMsg m = src->m;
    src->m = NetMsg{0, 0, 0, 0};
    src = src->next;
    if (m.to == id) continue;
    dst->m = m;
    last = dst;
    dst = dst->next;
    ++kept;
  }
  m_count = kept;
  if (last) m_write = last;
  return m_count;
}

int CMsgList::Count() {
  Infra::CGuard g(m_mutex);
  return m_count;
}

int CMsgList::Nodes() {
  Infra::CGuard g(m_mutex);
  return m_nodes;
}

bool CMsgList::ClaimDelivery() {
  Infra::CGuard g(m_mutex);
  if (m_queued || m_count == 0) return false;
  m_queued = true;
  return true;
}

int CMsgList::PopForDelivery(NetMsg& out, bool& requeue) {
  Infra::CGuard g(m_mutex);
  int before = Pop(out);
  requeue = before > 1;
  m_queued = requeue;
  return before;
}

}  // namespace NetFramework
}  // namespace Zolva
