// CSslSessionCache: TLS sessions kept under a text key so that a later
// client connection to the same peer can resume instead of running a full
// handshake. Holds one reference to each session it keeps; guarded by its
// own mutex, so any thread may use it.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

typedef struct ssl_session_st SSL_SESSION;

namespace Zolva {
namespace NetFramework {

class CSslSessionCache {
 public:
  // The process-wide caches; client TLS streams use cache 0.
  enum { kInstanceCount = 5, kClientCache = 0 };
  // Entries beyond this many push out the one that expires first.
  static constexpr size_t kMaxEntries = 1024;

  // Cache `which` (0 .. 4), created on first use and cleared at exit; null
  // for any other number.
  static CSslSessionCache* Instance(int which);

  CSslSessionCache();
  ~CSslSessionCache();
  CSslSessionCache(const CSslSessionCache&) = delete;
  CSslSessionCache& operator=(const CSslSessionCache&) = delete;

  // Keeps a reference of its own to `session` under `key`, releasing the
  // one kept before. -1 for an empty key, a null session, one that cannot
  // be resumed or a disabled cache; else 0.
  int Add(const std::string& key, SSL_SESSION* session);
  // A new reference to the session under `key` (the caller frees it with
  // SSL_SESSION_free), or null. An expired session is dropped instead.
  SSL_SESSION* Get(const std::string& key);
  bool Remove(const std::string& key);
  // Releases every session.
  void Clear();
  size_t Size();

  // A disabled cache keeps and hands out nothing; enabled after creation.
  void SetEnabled(bool enabled);
  bool Enabled();

 private:
  void evictOne();

  std::mutex m_mutex;
  std::map<std::string, SSL_SESSION*> m_sessions;
  int m_enabled;
};

}  // namespace NetFramework
}  // namespace Zolva
