#include "netframework/ThreadBlockCache.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Zolva {
namespace NetFramework {

namespace {

using Record = CThreadBlockCache::Record;

struct Template {
  Record table[CThreadBlockCache::kRecords];
  Template() {
    int i = 0;
    auto add = [&](uint32_t size, uint16_t max) { table[i++] = Record{max, 0, size, nullptr, nullptr}; };
    for (uint32_t s = 8; s <= 128; s += 8) add(s, 2048);
    add(256, 2048);
    add(512, 2048);
    add(1500, 4096);
    add(4096, 2048);
    add(8192, 2048);
    for (uint32_t s = 12288; s <= 65536; s += 4096) add(s, 128);
    add(81920, 128);
    add(98304, 128);
    for (uint32_t s = 114688; s <= 229376; s += 16384) add(s, 64);
    add(0, 0);
  }
};

const Template& templ() {
  static const Template t;
  return t;
}

std::mutex g_cacheMutex;
Record* g_processCopy = nullptr;
thread_local Record* t_table = nullptr;

Record* copyTemplate() {
  auto* r = static_cast<Record*>(malloc(sizeof(Record) * CThreadBlockCache::kRecords));
  if (r) memcpy(r, templ().table, sizeof(Record) * CThreadBlockCache::kRecords);
  return r;
}

}  // namespace

void BlockCacheReset() {
  std::lock_guard<std::mutex> g(g_cacheMutex);
  g_processCopy = nullptr;
}

void BlockCacheCreate() {
  Record* r = copyTemplate();
  std::lock_guard<std::mutex> g(g_cacheMutex);
  t_table = r;
  if (g_processCopy == nullptr) g_processCopy = copyTemplate();
}

void BlockCacheFree() {
  Record* r = t_table;
  if (r == nullptr) return;
  for (int i = 0; i < CThreadBlockCache::kRecords && r[i].blockSize != 0; ++i) {
    void* b = r[i].first;
    while (b) {
      void* next = *static_cast<void**>(b);
      free(b);
      b = next;
    }
    r[i].first = nullptr;
    r[i].count = 0;
  }
  free(r);
  t_table = nullptr;
}

CThreadBlockCache::Record* BlockCacheTable() { return t_table; }

}  // namespace NetFramework
}  // namespace Zolva
