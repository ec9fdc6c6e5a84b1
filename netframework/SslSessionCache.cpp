#include "netframework/SslSessionCache.h"

#include <openssl/ssl.h>

#include <ctime>

namespace Zolva {
namespace NetFramework {

namespace {

bool expired(const SSL_SESSION* session, time_t now) {
  return SSL_SESSION_get_time(session) + SSL_SESSION_get_timeout(session) <= now;
}

}  // namespace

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

CSslSessionCache::CSslSessionCache() : m_enabled(1) {}

CSslSessionCache::~CSslSessionCache() { Clear(); }

int CSslSessionCache::Add(const std::string& key, SSL_SESSION* session) {
  if (key.empty() || session == nullptr || !SSL_SESSION_is_resumable(session)) return -1;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_enabled != 1) return -1;
  if (SSL_SESSION_up_ref(session) != 1) return -1;
  auto it = m_sessions.find(key);
  if (it != m_sessions.end()) {
    SSL_SESSION_free(it->second);
    it->second = session;
    return 0;
  }
  if (m_sessions.size() >= kMaxEntries) evictOne();
  m_sessions.emplace(key, session);
  return 0;
}

void CSslSessionCache::evictOne() {
  auto victim = m_sessions.begin();
  for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
    auto end = [](const SSL_SESSION* s) { return SSL_SESSION_get_time(s) + SSL_SESSION_get_timeout(s); };
    if (end(it->second) < end(victim->second)) victim = it;
  }
  if (victim == m_sessions.end()) return;
  SSL_SESSION_free(victim->second);
  m_sessions.erase(victim);
}

SSL_SESSION* CSslSessionCache::Get(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_enabled != 1) return nullptr;
  auto it = m_sessions.find(key);
  if (it == m_sessions.end()) return nullptr;
  if (expired(it->second, time(nullptr))) {
    SSL_SESSION_free(it->second);
    m_sessions.erase(it);
    return nullptr;
  }
  if (SSL_SESSION_up_ref(it->second) != 1) return nullptr;
  return it->second;
}

bool CSslSessionCache::Remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_sessions.find(key);
  if (it == m_sessions.end()) return false;
  SSL_SESSION_free(it->second);
  m_sessions.erase(it);
  return true;
}

void CSslSessionCache::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& entry : m_sessions) SSL_SESSION_free(entry.second);
  m_sessions.clear();
}

size_t CSslSessionCache::Size() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sessions.size();
}

void CSslSessionCache::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_enabled = enabled ? 1 : 0;
  if (!enabled) {
    for (auto& entry : m_sessions) SSL_SESSION_free(entry.second);
    m_sessions.clear();
  }
}

bool CSslSessionCache::Enabled() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_enabled == 1;
}

}  // namespace NetFramework
}  // namespace Zolva
