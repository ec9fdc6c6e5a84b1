// Ids of handlers, timers, close requests and the poll token. All are negative
// (multiples of 256 plus a generation byte), so they never collide with
// descriptors; a released id comes back only after more than 1,024 others,
// with its generation byte raised, so a stale id never matches a new owner.
#pragma once

#include <vector>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace NetFramework {

class CNetIdPool {
 public:
  static constexpr int kStartCapacity = 2048;
  static constexpr int kMaxCapacity = 204800;
  static constexpr int kReuseAfter = 1024;

  CNetIdPool();
  void Reset();
  int Alloc();
  void Release(int id);
  int Waiting();
  int Capacity();

 private:
  Infra::CMutex m_mutex;
  std::vector<int> m_ring;
  int m_read = 0;
  int m_write = 0;
  int m_count = 0;
  int m_serial = -100;
};

}  // namespace NetFramework
}  // namespace Zolva
