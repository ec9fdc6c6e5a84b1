// Per-thread cache of small blocks by size class, created by every reactor
// thread at its start and freed at its end. Only the table is kept; nothing
// in the program takes blocks from it yet.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetFramework {

struct CThreadBlockCache {
  struct Record {
    uint16_t maxCount;
    uint16_t count;
    uint32_t blockSize;  // 0 ends the table
    void* first;         // cached blocks, linked through their first word
    void* reserved;
  };
  static constexpr int kRecords = 46;
};

void BlockCacheReset();
void BlockCacheCreate();
void BlockCacheFree();
// The calling thread's table, or null.
CThreadBlockCache::Record* BlockCacheTable();

}  // namespace NetFramework
}  // namespace Zolva
