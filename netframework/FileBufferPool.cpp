#include "netframework/FileBufferPool.h"

namespace Zolva {
namespace NetFramework {

CFileBufferPool& CFileBufferPool::Instance() {
  // Reactor and file threads may use it until the process ends.
  static CFileBufferPool* pool = new CFileBufferPool;
  return *pool;
}

CFileBufferPool::CFileBufferPool() : m_head(nullptr), m_tail(nullptr), m_count(0) {
  Node* taken[kStartCount];
  for (auto& n : taken) n = Take();
  for (auto* n : taken) Release(n);
}

CFileBufferPool::~CFileBufferPool() {
  for (Node* n = m_head; n;) {
    Node* next = n->next;
    delete[] n->buffer;
    delete n;
    n = next;
  }
}

CFileBufferPool::Node* CFileBufferPool::Take() {
  {
    Infra::CGuard g(m_mutex);
    if (m_head) {
      Node* n = m_head;
      m_head = n->next;
      if (m_head == nullptr) m_tail = nullptr;
      n->next = nullptr;
      --m_count;
      return n;
    }
  }
  return new Node{new char[kBufferSize], nullptr};
}

void CFileBufferPool::Release(Node* node) {
  if (node == nullptr) return;
  node->next = nullptr;
  {
    Infra::CGuard g(m_mutex);
    if (m_count <= kKeepLimit) {
      if (m_tail) m_tail->next = node;
      else m_head = node;
      m_tail = node;
      ++m_count;
      return;
    }
  }
  delete[] node->buffer;
  delete node;
}

int CFileBufferPool::Count() {
  Infra::CGuard g(m_mutex);
  return m_count;
}

}  // namespace NetFramework
}  // namespace Zolva
