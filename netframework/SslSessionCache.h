// CSslSessionCache: TLS sessions kept under a text key. Five process-wide
// caches exist and are cleared at exit, releasing every session they hold;
// the server side keeps its sessions in OpenSSL's own cache, so nothing in
// the program fills these.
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
  enum { kInstanceCount = 5 };

  // Cache `which` (0 .. 4), created on first use and cleared at exit; null
  // for any other number.
  static CSslSessionCache* Instance(int which);

  CSslSessionCache();
  ~CSslSessionCache();
  CSslSessionCache(const CSslSessionCache&) = delete;
  CSslSessionCache& operator=(const CSslSessionCache&) = delete;

  // Releases every session.
  void Clear();
  size_t Size();

 private:
  std::mutex m_mutex;
  std::map<std::string, SSL_SESSION*> m_sessions;
  int m_flag;  // 1 once made
};

}  // namespace NetFramework
}  // namespace Zolva
