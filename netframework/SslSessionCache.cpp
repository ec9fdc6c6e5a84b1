#include "netframework/SslSessionCache.h"

#include <openssl/ssl.h>

namespace Zolva {
namespace NetFramework {

CSslSessionCache* CSslSessionCache::Instance(int which) {
  if (which < 0 || which >= kInstanceCount) return nullptr;
  // OpenSSL registers its own clean-up at initialisation; initialising it
  // before the caches exist makes their exit-time clearing run first, while
  // sessions can still be freed.
  static const bool initialised = OPENSSL_init_ssl(0, nullptr) == 1;
  (void)initialised;
  static CSslSessionCache caches[kInstanceCount];
  return &caches[which];
}

CSslSessionCache::CSslSessionCache() : m_flag(1) {}

CSslSessionCache::~CSslSessionCache() { Clear(); }

void CSslSessionCache::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& entry : m_sessions) SSL_SESSION_free(entry.second);
  m_sessions.clear();
}

size_t CSslSessionCache::Size() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sessions.size();
}

}  // namespace NetFramework
}  // namespace Zolva
