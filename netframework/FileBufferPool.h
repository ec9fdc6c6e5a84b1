// Process-wide pool of 128 KiB file buffers: starts with 64, keeps at most 257.
#pragma once

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace NetFramework {

class CFileBufferPool {
 public:
  static constexpr int kBufferSize = 131072;
  static constexpr int kStartCount = 64;
  static constexpr int kKeepLimit = 256;

  struct Node {
    char* buffer;
    Node* next;
  };

  static CFileBufferPool& Instance();

  CFileBufferPool();
  ~CFileBufferPool();
  CFileBufferPool(const CFileBufferPool&) = delete;
  CFileBufferPool& operator=(const CFileBufferPool&) = delete;

  // Never fails: allocates when the pool is empty.
  Node* Take();
  void Release(Node* node);
  int Count();

 private:
  Infra::CMutex m_mutex;
  Node* m_head;
  Node* m_tail;
  int m_count;
};

}  // namespace NetFramework
}  // namespace Zolva
