#include "netframework/IdPool.h"

#include <cstdint>

namespace Zolva {
namespace NetFramework {

CNetIdPool::CNetIdPool() { Reset(); }

void CNetIdPool::Reset() {
  Infra::CGuard g(m_mutex);
  m_ring.assign(kStartCapacity, 0);
  m_read = m_write = m_count = 0;
  m_serial = -100;
}

int CNetIdPool::Alloc() {
  Infra::CGuard g(m_mutex);
  if (m_count > kReuseAfter) {
    int v = m_ring[m_read];
    m_ring[m_read] = 0;
    m_read = (m_read + 1) % static_cast<int>(m_ring.size());
    --m_count;
    uint32_t u = static_cast<uint32_t>(v);
    u = (u & 0xFFFFFF00u) | ((u + 1) & 0xFFu);
    return static_cast<int>(u);
  }
  int id = m_serial * 256;
  --m_serial;
  return id;
}

void CNetIdPool::Release(int id) {
  if (id > -25600) return;
  Infra::CGuard g(m_mutex);
  int cap = static_cast<int>(m_ring.size());
  if (m_count == cap) {
    if (cap >= kMaxCapacity) return;
    int ncap = cap * 2 > kMaxCapacity ? kMaxCapacity : cap * 2;
    std::vector<int> ring(ncap, 0);
    for (int i = 0; i < m_count; ++i) ring[i] = m_ring[(m_read + i) % cap];
    m_ring.swap(ring);
    m_read = 0;
    m_write = cap;
    cap = ncap;
  }
  m_ring[m_write] = id;
  m_write = (m_write + 1) % cap;
  ++m_count;
}

int CNetIdPool::Waiting() {
  Infra::CGuard g(m_mutex);
  return m_count;
}

int CNetIdPool::Capacity() {
  Infra::CGuard g(m_mutex);
  return static_cast<int>(m_ring.size());
}

}  // namespace NetFramework
}  // namespace Zolva
