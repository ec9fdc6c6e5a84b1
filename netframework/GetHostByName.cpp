#include "netframework/GetHostByName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

namespace {

struct Lookup {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  int code = EAI_AGAIN;
  sockaddr_storage addr{};
};

void runLookup(const std::string& host, int family, int socktype, Lookup& l) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = socktype;
  addrinfo* res = nullptr;
  int code = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  sockaddr_storage found{};
  if (code == 0) {
    code = EAI_NONAME;
    for (addrinfo* p = res; p; p = p->ai_next) {
      if (p->ai_family == family && p->ai_addr && p->ai_addrlen <= sizeof found) {
        memcpy(&found, p->ai_addr, p->ai_addrlen);
        code = 0;
        break;
      }
    }
    freeaddrinfo(res);
  }
  std::lock_guard<std::mutex> g(l.mutex);
  l.code = code;
  l.addr = found;
  l.done = true;
  l.done_cv.notify_all();
}

// getaddrinfo has no time limit of its own; a lookup that outlives the caller's
// limit finishes on its own thread and is then dropped.
int resolve(const char* text, int family, int socktype, sockaddr_storage& out, int timeoutMs) {
  auto l = std::make_shared<Lookup>();
  std::string host(text);
  if (timeoutMs <= 0) {
    runLookup(host, family, socktype, *l);
  } else {
    try {
      std::thread([l, host, family, socktype] { runLookup(host, family, socktype, *l); }).detach();
    } catch (...) {
      return EAI_SYSTEM;
    }
    std::unique_lock<std::mutex> g(l->mutex);
    if (!l->done_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return l->done; })) return EAI_AGAIN;
  }
  if (l->code == 0) out = l->addr;
  return l->code;
}

}  // namespace

CGetHostByName* CGetHostByName::instance() {
  static CGetHostByName s;
  return &s;
}

void CGetHostByName::release() {}

bool CGetHostByName::GetAddressInfo(const char* text, int family, struct sockaddr* out, int outLen, int timeoutMs) {
  if (text == nullptr || out == nullptr) return false;
  if (family != AF_INET6) {
    auto* o = reinterpret_cast<sockaddr_in*>(out);
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) {
      sockaddr_storage ss{};
      if (resolve(text, AF_INET, 0, ss, timeoutMs) != 0) return false;
      a = reinterpret_cast<sockaddr_in*>(&ss)->sin_addr;
    }
    o->sin_family = AF_INET;
    o->sin_addr = a;
    return true;
  }

  auto* o = reinterpret_cast<sockaddr_in6*>(out);
  o->sin6_family = AF_INET6;
  sockaddr_storage ss{};
  int code = resolve(text, AF_INET6, SOCK_STREAM, ss, timeoutMs);
  if (code == 0) {
    const auto* r = reinterpret_cast<const sockaddr_in6*>(&ss);
    o->sin6_addr = r->sin6_addr;
    o->sin6_scope_id = r->sin6_scope_id;
    return true;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, text, &a6) == 1) {
    o->sin6_addr = a6;
    return true;
  }
  in_addr a4{};
  bool have4 = inet_pton(AF_INET, text, &a4) == 1;
  if (!have4 && resolve(text, AF_INET, 0, ss, timeoutMs) == 0) {
    a4 = reinterpret_cast<sockaddr_in*>(&ss)->sin_addr;
    have4 = true;
  }
  if (have4) {
    o->sin6_addr.s6_addr[10] = 0xFF;
    o->sin6_addr.s6_addr[11] = 0xFF;
    memcpy(&o->sin6_addr.s6_addr[12], &a4.s_addr, 4);
    return true;
  }
  NF_LOG_FN(NetLogError, "%s : getaddrinfo error:%s\n", __func__, gai_strerror(code));
  return false;
}

}  // namespace NetFramework
}  // namespace Zolva
